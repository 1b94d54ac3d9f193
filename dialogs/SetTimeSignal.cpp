#include "dialogs/SetTimeSignal.h"

#include "clock/ClockState.h"

SetTimeSignal::SetTimeSignal(ClockState &state, SettingsStore &store, SoundPlayer &sound,
                             QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_store(store)
    , m_sound(sound)
{
    setWindowTitle(QStringLiteral("時報設定"));
}
