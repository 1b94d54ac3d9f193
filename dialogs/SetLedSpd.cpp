#include "dialogs/SetLedSpd.h"

#include "clock/ClockState.h"

SetLedSpd::SetLedSpd(ClockState &state, QTimer &pendulumTimer, SettingsStore &store,
                     QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_pendulumTimer(pendulumTimer)
    , m_store(store) {
    setWindowTitle(QStringLiteral("LED速度設定"));
}
