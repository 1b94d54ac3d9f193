#pragma once

#include <QString>
#include <QtGlobal>

class ClockReading;
class SettingsStore;
class SoundPlayer;

// The hourly time signal: sounds once in the second at minute 00, second 00
// of every hour the clock sees.
//
// The rule: a tick that shows minute 00, second 00 sounds, unless the same
// moment (the second counted from 1970 UTC, not its text) sounded last and
// no later second has been shown since.
//
// So a step back within or just before the full hour does not sound it
// twice, while an hour shown again after it had gone on (the clock set back,
// the second 02:00 of a night that turns the clocks back) sounds again, and
// a new hour sounds even when no tick showed the end of the last one. An
// hour without a tick in its second 00 stays silent: there is no catch-up.
//
// In the last second before a full hour, the sound file that the last
// signal (or the time-signal dialog) read from the store is made ready to
// start at once; the signal itself reads the store afresh and sounds what
// it finds, the file made ready only if it is the one named there.
//
// chimeDone is true from a signal until a tick shows a later second;
// soundMode and waveFile are the choice read from the store last.
class HourlySignal {
public:
    HourlySignal(SettingsStore &store, SoundPlayer &sound);

    // Looks at the reading the time shown now was made from, and sounds by
    // the rule.
    void check(const ClockReading &now);
    // The choice the time-signal dialog read from the store when it opened.
    void remember(int soundMode, const QString &waveFile);

private:
    // Sounds what the store holds now: nothing, the beep or the sound file.
    void play();
    void prepare();
    void dropPrepared();

    SettingsStore &m_store;
    SoundPlayer &m_sound;
    int m_soundMode = 0;
    QString m_waveFile;
    bool m_chimeDone = false;
    // The moment of the last signal, while chimeDone is true.
    qint64 m_sounded = 0;
    // A file is made ready for the coming full hour.
    bool m_prepared = false;
};
