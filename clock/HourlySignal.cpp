#include "clock/HourlySignal.h"

#include "model/ClockState.h"
#include "platform/SoundPlayer.h"
#include "settings/SettingsStore.h"

HourlySignal::HourlySignal(ClockState &state, SettingsStore &store, SoundPlayer &sound)
    : m_state(state)
    , m_store(store)
    , m_sound(sound)
{}

void HourlySignal::check(const QString &timeText, qint64 second)
{
    // Only a later second ends the signalled one: a step back of a second
    // or less shows the same full hour again, and it is not a new one.
    if (m_state.chimeDone != 0 && second > m_sounded)
        m_state.chimeDone = 0;
    m_state.tickMinSec = timeText.mid(3, 5);
    m_state.tickMinute = m_state.tickMinSec.left(2);
    if (m_state.tickMinute != QLatin1String("00")) {
        if (m_state.tickMinute == QLatin1String("59")
            && QStringView(m_state.tickMinSec).right(2) == QLatin1String("59"))
            prepare();
        else
            dropPrepared();
        return;
    }
    m_state.tickSecond = m_state.tickMinSec.right(2);
    if (m_state.tickSecond != QLatin1String("00")) {
        dropPrepared();
        return;
    }
    if (m_state.chimeDone != 0 && second == m_sounded)
        return;
    play();
    m_state.chimeDone = 1;
    m_sounded = second;
}

void HourlySignal::play()
{
    m_state.soundMode = m_store.get(Keys::SoundMode);
    switch (m_state.soundMode) {
    case 1:
        dropPrepared();
        m_sound.beep();
        break;
    case 2:
        m_state.waveFile = m_store.get(Keys::WaveFile);
        // Starts the file made ready when it is this one, and ends it if not.
        m_sound.play(m_state.waveFile);
        m_prepared = false;
        break;
    default: // 0, and any other mode: silent
        dropPrepared();
        break;
    }
}

void HourlySignal::prepare()
{
    // From what was read last: the store is read only when the hour comes.
    if (m_prepared || m_state.soundMode != 2)
        return;
    m_sound.prepare(m_state.waveFile);
    m_prepared = true;
}

void HourlySignal::dropPrepared()
{
    if (!m_prepared)
        return;
    m_sound.dropPrepared();
    m_prepared = false;
}
