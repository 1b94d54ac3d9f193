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

    struct Texts {
        QString time;
        QString date;
    };
    // Both texts at once, the time first. A source that can read the clock
    // once for both does, so that they tell of the same moment.
    virtual Texts texts() const { return {timeText(), dateText()}; }
};

std::unique_ptr<TimeSource> createSystemTimeSource();
