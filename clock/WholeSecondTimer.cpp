#include "clock/WholeSecondTimer.h"

#include "platform/TimeSource.h"

WholeSecondTimer::WholeSecondTimer(const TimeSource &time, QObject *parent)
    : QObject(parent)
    , m_time(time)
    , m_timer(this)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &WholeSecondTimer::fire);
}

void WholeSecondTimer::start()
{
    m_timer.start(delayAt(m_time.microsecond()));
}

void WholeSecondTimer::fire()
{
    emit timeout();
    // The clock is read after the work of the tick, which may have taken a
    // while.
    start();
}
