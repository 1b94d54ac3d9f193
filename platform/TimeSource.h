#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

// The local time and date as the clock shows them. The forms are fixed and
// do not follow the user's regional settings.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    // hh:mm:ss, 24-hour clock, two digits each.
    virtual QString timeText() const = 0;
    // mm-dd-yyyy.
    virtual QString dateText() const = 0;
    // How far the wall clock is into its current second, 0 to 999 ms.
    virtual int millisecond() const = 0;
    // The same to the microsecond, 0 to 999999.
    virtual int microsecond() const { return millisecond() * 1000; }

    // One reading of the clock: its texts, and the moment they were made
    // from, as numbers.
    struct Texts {
        QString time;
        QString date;
        // Milliseconds since 1970 UTC.
        qint64 msecs = 0;
        // The local zone's distance from UTC at that moment, in seconds.
        int offset = 0;

        // The second shown, as seconds since 1970 UTC: the same number for
        // every reading within it, and a different one for an hour that the
        // zone shows twice.
        qint64 second() const { return msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000); }
    };
    // Both texts at once, the time first, from one reading of the clock, so
    // that they and the numbers tell of the same moment.
    virtual Texts texts() const = 0;
};

std::unique_ptr<TimeSource> createSystemTimeSource();
