#pragma once

#include "platform/TimeSource.h"

class SystemTimeSource final : public TimeSource {
public:
    QString timeText() const override;
    QString dateText() const override;
    Texts texts() const override;
};
