#pragma once

#include "platform/TimeSource.h"

#include <QDateTime>
#include <QTimeZone>

// A clock that shows what the test sets: texts, read as a moment in a zone
// |offset| seconds from UTC, or a moment that gives the texts.
class FakeTimeSource final : public TimeSource {
public:
    QString timeText() const override { return m_time; }
    QString dateText() const override { return m_date; }
    int millisecond() const override { return m_millisecond; }
    int microsecond() const override { return m_millisecond * 1000 + m_microsecond; }
    Texts texts() const override
    {
        return {m_time, m_date, m_second * 1000 + m_millisecond, m_offset};
    }

    void set(const QString &time, const QString &date = QStringLiteral("03-20-1998"),
             int offset = 0)
    {
        m_time = time;
        m_date = date;
        m_offset = offset;
        const QDateTime at(QDate::fromString(date, u"MM-dd-yyyy"),
                           QTime::fromString(time, u"hh:mm:ss"), QTimeZone(offset));
        m_second = at.toSecsSinceEpoch();
    }
    void setMoment(qint64 msecs, int offset)
    {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone(offset));
        m_time = at.time().toString(u"hh:mm:ss");
        m_date = at.date().toString(u"MM-dd-yyyy");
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
    QString m_time = QStringLiteral("09:05:07");
    QString m_date = QStringLiteral("03-20-1998");
    qint64 m_second = 890384707; // 1998-03-20 09:05:07 UTC
    int m_millisecond = 0;
    int m_microsecond = 0; // beyond the millisecond
    int m_offset = 0;
};
