#pragma once

#include <QObject>
#include <QTimer>

class TimeSource;

// A tick a moment after each whole second of the wall clock. Single-shot
// and precise, armed again from the time it reads after every tick, so it
// stays on the second through clock steps, a resume or a new time zone.
class WholeSecondTimer : public QObject {
    Q_OBJECT
public:
    // How long after the whole second the tick comes at least, in µs: the
    // timer counts whole milliseconds, so it comes up to a millisecond
    // later than that. The wall clock is read to the microsecond, so that
    // what it is into its millisecond is not added on top.
    static constexpr int Lead = 200;

    // The delay in ms to arm when the wall clock is |microsecond| µs into
    // its second: to the next whole second, plus the lead, rounded up.
    static constexpr int delayAt(int microsecond)
    {
        return (1000000 - microsecond + Lead + 999) / 1000;
    }

    explicit WholeSecondTimer(const TimeSource &time, QObject *parent = nullptr);

    // Arms the first tick; from then on each tick arms the next.
    void start();

signals:
    void timeout();

private:
    // The tick: tells of it, then arms the next one.
    void fire();

    const TimeSource &m_time;
    QTimer m_timer;
};
