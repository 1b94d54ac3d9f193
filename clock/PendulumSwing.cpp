#include "clock/PendulumSwing.h"

#include "clock/Lamp.h"
#include "model/Pendulum.h"
#include "settings/SettingValue.h"
#include "settings/SettingsStore.h"

#include <QTimer>

PendulumSwing::PendulumSwing(SettingsStore &store, const std::array<Lamp *, 10> &lamps,
                             QObject *parent)
    : m_store(store)
    , m_lamps(lamps)
    , m_timer(new QTimer(parent))
{
    m_timer->setObjectName(QStringLiteral("PendulumTimer"));
    // The animations keep their step exactly: a coarse timer rounds 83 ms
    // to 80 and makes the swing 4 % fast.
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(Pendulum::DefaultInterval);
}

void PendulumSwing::load()
{
    m_pendulumStep = 0;
    if (m_store.get(Keys::KivEnabled) == true) {
        // Within the key's range: the store reports a value it had to change.
        m_timer->setInterval(m_store.get(Keys::KivInterval));
    }
}

void PendulumSwing::tick()
{
    LampStep::run(Pendulum::Steps, m_pendulumStep,
                  [this](int lamp, bool visible) { m_lamps[lamp]->setVisible(visible); });
}

int PendulumSwing::interval() const
{
    return m_timer->interval();
}

void PendulumSwing::apply(int ms)
{
    // The timer first: a speed applied while the change waits for the lock
    // is the one that stands.
    m_timer->setInterval(ms);
    m_store.writeTogether(
        {{Keys::KivInterval, SettingValue::fromNumber(ms)},
         {Keys::KivEnabled, SettingValue::fromFlag(ms != Pendulum::DefaultInterval)}});
}
