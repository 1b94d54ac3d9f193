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
};

std::unique_ptr<TimeSource> createSystemTimeSource();
