#include "clock/HourlySignal.h"

#include "clock/ClockReading.h"

#include "platform/SoundPlayer.h"
#include "settings/SettingsStore.h"

HourlySignal::HourlySignal(SettingsStore &store, SoundPlayer &sound)
    : m_store(store)
    , m_sound(sound)
{}

void HourlySignal::check(const ClockReading &now)
{
    const qint64 second = now.moment();
    // Only a later second ends the signalled one: a step back of a second
    // or less shows the same full hour again, and it is not a new one.
    if (m_chimeDone && second > m_sounded)
        m_chimeDone = false;
    const int tickMinute = now.minute();
    const int tickSecond = now.second();
    if (tickMinute != 0) {
        if (tickMinute == 59 && tickSecond == 59)
            prepare();
        else
            dropPrepared();
        return;
    }
    if (tickSecond != 0) {
        dropPrepared();
        return;
    }
    if (m_chimeDone && second == m_sounded)
        return;
    play();
    m_chimeDone = true;
    m_sounded = second;
}

void HourlySignal::play()
{
    m_soundMode = m_store.get(Keys::SoundMode);
    switch (m_soundMode) {
    case 1:
        dropPrepared();
        m_sound.beep();
        break;
    case 2:
        m_waveFile = m_store.get(Keys::WaveFile);
        // Starts the file made ready when it is this one, and ends it if not.
        m_sound.play(m_waveFile);
        m_prepared = false;
        break;
    default: // 0, and any other mode: silent
        dropPrepared();
        break;
    }
}

void HourlySignal::remember(int soundMode, const QString &waveFile)
{
    m_soundMode = soundMode;
    m_waveFile = waveFile;
}

void HourlySignal::prepare()
{
    // From what was read last: the store is read only when the hour comes.
    if (m_prepared || m_soundMode != 2)
        return;
    m_sound.prepare(m_waveFile);
    m_prepared = true;
}

void HourlySignal::dropPrepared()
{
    if (!m_prepared)
        return;
    m_sound.dropPrepared();
    m_prepared = false;
}
