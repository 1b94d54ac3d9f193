#pragma once

#include "model/PendulumSpeed.h"

#include <QList>

// A pendulum that only keeps its interval and the ones it was given.
class FakePendulumSpeed final : public PendulumSpeed {
public:
    explicit FakePendulumSpeed(int ms = 83)
        : m_interval(ms)
    {}

    int interval() const override { return m_interval; }
    void apply(int ms) override
    {
        m_interval = ms;
        applied << ms;
    }

    QList<int> applied;

private:
    int m_interval;
};
