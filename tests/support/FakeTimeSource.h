#pragma once

#include "platform/TimeSource.h"

#include <QDateTime>
#include <QTimeZone>

// A clock that shows what the test sets: a time and date as the clock
// shows them, read as a moment in a zone |offset| seconds from UTC, or a
// moment itself.
class FakeTimeSource final : public TimeSource {
public:
    int millisecond() const override { return m_millisecond; }
    int microsecond() const override { return m_millisecond * 1000 + m_microsecond; }
    Instant now() const override { return {m_second * 1000 + m_millisecond, m_offset}; }

    void set(const QString &time, const QString &date = QStringLiteral("03-20-1998"),
             int offset = 0)
    {
        m_offset = offset;
        const QDateTime at(QDate::fromString(date, u"MM-dd-yyyy"),
                           QTime::fromString(time, u"hh:mm:ss"), QTimeZone(offset));
        m_second = at.toSecsSinceEpoch();
    }
    void setMoment(qint64 msecs, int offset)
    {
        m_offset = offset;
        m_second = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
        m_millisecond = int(msecs - m_second * 1000);
        m_microsecond = 0;
    }
    void setMillisecond(int ms)
    {
        m_millisecond = ms;
        m_microsecond = 0;
    }
    // The microseconds into the second, for a reading finer than a millisecond.
    void setMicrosecond(int us)
    {
        m_millisecond = us / 1000;
        m_microsecond = us % 1000;
    }

private:
    qint64 m_second = 890384707; // 1998-03-20 09:05:07 UTC
    int m_millisecond = 0;
    int m_microsecond = 0; // beyond the millisecond
    int m_offset = 0;
};
