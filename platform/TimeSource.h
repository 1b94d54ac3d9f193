#pragma once

#include <QString>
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
};

std::unique_ptr<TimeSource> createSystemTimeSource();
