#pragma once

#include <QtGlobal>
#include <memory>

// The machine's clock: the moment now and the local zone's distance from
// UTC at it. The clock makes what it shows from these numbers.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    // How far the wall clock is into its current second, 0 to 999 ms.
    virtual int millisecond() const = 0;
    // The same to the microsecond, 0 to 999999.
    virtual int microsecond() const { return millisecond() * 1000; }

    // One reading of the clock.
    struct Instant {
        // Milliseconds since 1970 UTC.
        qint64 msecs = 0;
        // The local zone's distance from UTC at that moment, in seconds.
        int offset = 0;

        // The second it falls in, as seconds since 1970 UTC: the same number
        // for every reading within it, and a different one for an hour that
        // the zone shows twice.
        qint64 second() const { return msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000); }
    };
    virtual Instant now() const = 0;
};

std::unique_ptr<TimeSource> createSystemTimeSource();
