#pragma once

#include "platform/TimeSource.h"

#include <QString>
#include <QtGlobal>

// One reading of the clock as the window shows it: the local time of day
// and the date as numbers, and the texts made from those numbers, hh:mm:ss
// on a 24-hour clock and mm-dd-yyyy. The forms are fixed and do not follow
// the user's regional settings. The hourly signal tests the same numbers
// the time's text is made from, so the two always tell of one moment.
class ClockReading {
public:
    // Takes |instant|; the texts are made again only when what they show
    // changed.
    void read(const TimeSource::Instant &instant);

    // The second shown, as seconds since 1970 UTC.
    qint64 moment() const { return m_moment; }
    int minute() const { return m_minute; }
    int second() const { return m_second; }
    const QString &time() const { return m_time; }
    const QString &date() const { return m_date; }

private:
    bool m_read = false;
    qint64 m_moment = 0;
    qint64 m_local = 0; // the local second, counted as if the zone were UTC
    qint64 m_day = 0;   // the local day, counted from 1970-01-01
    int m_minute = 0;
    int m_second = 0;
    QString m_time;
    QString m_date;
};
