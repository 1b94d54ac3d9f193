#pragma once

class QString;
class SettingsStore;
class SoundPlayer;
struct ClockState;

// The hourly time signal: sounds once in the second at minute 00, second 00
// of every hour the clock sees.
//
// Owns these fields of ClockState: chimeDone, tickMinSec, tickMinute,
// tickSecond, soundMode, waveFile.
class HourlySignal {
public:
    HourlySignal(ClockState &state, SettingsStore &store, SoundPlayer &sound);

    // Looks at the time shown now ("hh:mm:ss") and sounds if a full hour
    // has begun that has not sounded yet.
    void check(const QString &timeText);
    // Sounds what the store holds now: nothing, the beep or the sound file.
    void play();

private:
    ClockState &m_state;
    SettingsStore &m_store;
    SoundPlayer &m_sound;
};
