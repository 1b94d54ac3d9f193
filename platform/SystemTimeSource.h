#pragma once

#include "platform/TimeSource.h"

#include <QtGlobal>
#include <functional>

// The machine's clock in the process's time zone (TZ, else the system's).
class SystemTimeSource final : public TimeSource {
public:
    // |now| gives the wall clock in milliseconds since 1970 UTC; by default
    // the machine's own.
    explicit SystemTimeSource(std::function<qint64()> now = {});

    Instant now() const override;
    int millisecond() const override;
    int microsecond() const override;

private:
    // A clock given in milliseconds is read to the millisecond only.
    bool m_given = false;
    std::function<qint64()> m_now;
    // The zone's offset in the second read last: the clock asks several
    // times a second, and every zone is a whole number of seconds away from
    // UTC, so within one second of UTC it stays.
    mutable bool m_read = false;
    mutable qint64 m_second = 0;
    mutable int m_offset = 0;
};
