#pragma once

#include <QDialog>

struct ClockState;
class SettingsStore;
class SoundPlayer;

// The hourly time signal dialog, shown modal over the clock.
class SetTimeSignal : public QDialog {
    Q_OBJECT
public:
    SetTimeSignal(ClockState &state, SettingsStore &store, SoundPlayer &sound,
                  QWidget *parent = nullptr);

private:
    ClockState &m_state;
    SettingsStore &m_store;
    SoundPlayer &m_sound;
};
