#pragma once

// The pendulum's speed, as the speed dialog sees it: the interval it runs
// at now, and a new one to run at from the next step on and to keep.
class PendulumSpeed {
public:
    virtual ~PendulumSpeed() = default;
    // Milliseconds between two steps.
    virtual int interval() const = 0;
    // Runs at |ms| and stores it for the next start.
    virtual void apply(int ms) = 0;
};
