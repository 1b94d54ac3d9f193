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

    QString timeText() const override;
    QString dateText() const override;
    Texts texts() const override;
    int millisecond() const override;
    int microsecond() const override;

private:
    // A clock given in milliseconds is read to the millisecond only.
    bool m_given = false;
    std::function<qint64()> m_now;
    // The texts of the second read last: the clock asks several times a
    // second, and they change with the second only.
    mutable qint64 m_second = 0;
    mutable Texts m_texts;
};
