#pragma once

#include "model/PendulumSpeed.h"

#include <array>

class Lamp;
class QObject;
class QTimer;
class SettingsStore;

// The pendulum: its timer PendulumTimer, the step the next tick runs (0 to
// 19) and the interval it runs at. The interval is the default unless
// KivEnabled is on, and then KivInterval; applying one stores both, so
// KivEnabled is on exactly for an interval other than the default.
class PendulumSwing final : public PendulumSpeed {
public:
    PendulumSwing(SettingsStore &store, const std::array<Lamp *, 10> &lamps, QObject *parent);
    PendulumSwing(const PendulumSwing &) = delete;
    PendulumSwing &operator=(const PendulumSwing &) = delete;

    QTimer *timer() const { return m_timer; }

    // Start-up: the first step of the swing, at the stored speed.
    void load();
    // Lights the lamps of the next step.
    void tick();

    int interval() const override;
    void apply(int ms) override;

private:
    SettingsStore &m_store;
    const std::array<Lamp *, 10> &m_lamps;
    QTimer *m_timer;
    int m_pendulumStep = 0;
};
