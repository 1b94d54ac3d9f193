#pragma once

#include "platform/TimeSource.h"

// A clock that shows what the test sets.
class FakeTimeSource final : public TimeSource {
public:
    QString timeText() const override { return m_time; }
    QString dateText() const override { return m_date; }
    int millisecond() const override { return m_millisecond; }
    void set(const QString &time, const QString &date = QStringLiteral("03-20-1998"))
    {
        m_time = time;
        m_date = date;
    }
    void setMillisecond(int ms) { m_millisecond = ms; }

private:
    QString m_time = QStringLiteral("09:05:07");
    QString m_date = QStringLiteral("03-20-1998");
    int m_millisecond = 0;
};
