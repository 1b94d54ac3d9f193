/*
 * Turns an instant into local time and date texts by plain arithmetic, remaking each only when its
 * second or day changes.
 */
#include "clock/ClockReading.h"

#include <QDate>

namespace {

constexpr qint64 SecondsPerDay = 86400;
// The Julian day of 1970-01-01.
constexpr qint64 EpochJulianDay = 2440588;

// Rounds down for a negative a as well, given b above 0: -1 over 86400 gives day -1, which leaves
// second 86399 of that day, 23:59:59.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

void putTwoDigits(QChar *at, int n)
{
    at[0] = QChar(u'0' + n / 10);
    at[1] = QChar(u'0' + n % 10);
}

} // namespace

void ClockReading::read(const TimeSource::Instant &instant)
{
    m_moment = instant.second();
    const qint64 local = m_moment + instant.offset;
    // m_moment is set before this return because, after an offset change, the same local second
    // can belong to another moment.
    if (m_read && local == m_local)
        return;
    m_local = local;
    const qint64 day = floorDiv(local, SecondsPerDay);
    const int ofDay = int(local - day * SecondsPerDay);
    const int hour = ofDay / 3600;
    m_minute = ofDay / 60 % 60;
    m_second = ofDay % 60;

    m_time = QStringLiteral("00:00:00");
    QChar *digits = m_time.data();
    putTwoDigits(digits, hour);
    putTwoDigits(digits + 3, m_minute);
    putTwoDigits(digits + 6, m_second);

    if (!m_read || day != m_day) {
        m_day = day;
        m_date = QDate::fromJulianDay(EpochJulianDay + day).toString(u"MM-dd-yyyy");
    }
    m_read = true;
}
