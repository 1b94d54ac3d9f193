#pragma once

#include <QDialog>

struct ClockState;
class QTimer;
class SettingsStore;

// The pendulum speed dialog, shown without blocking the clock.
class SetLedSpd : public QDialog {
    Q_OBJECT
public:
    SetLedSpd(ClockState &state, QTimer &pendulumTimer, SettingsStore &store,
              QWidget *parent = nullptr);

private:
    ClockState &m_state;
    QTimer &m_pendulumTimer;
    SettingsStore &m_store;
};
