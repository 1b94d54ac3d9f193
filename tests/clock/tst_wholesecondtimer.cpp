#include "clock/WholeSecondTimer.h"
#include "tests/support/FakeTimeSource.h"

#include <QTest>

// The tick just after each whole second, armed from the wall clock.
class TestWholeSecondTimer : public QObject {
    Q_OBJECT
private slots:
    void armedFromTheWallClock_data();
    void armedFromTheWallClock();
    void eachTickArmsTheNextFromTheClock();
};

namespace {

// The timer that WholeSecondTimer arms for each tick.
QTimer *armed(WholeSecondTimer &timer)
{
    auto *inner = timer.findChild<QTimer *>();
    if (!inner)
        qFatal("WholeSecondTimer holds no QTimer");
    return inner;
}

// Its tick, as the armed timer runs out.
void runOut(WholeSecondTimer &timer)
{
    QVERIFY(QMetaObject::invokeMethod(armed(timer), "timeout"));
}

} // namespace

void TestWholeSecondTimer::armedFromTheWallClock_data()
{
    QTest::addColumn<int>("microsecond");
    QTest::addColumn<int>("delay");

    // The tick lands from 0.2 to 1.2 ms after the second.
    QTest::newRow("on the second: the next one") << 0 << 1001;
    QTest::newRow("a millisecond after: a second on") << 1000 << 1000;
    QTest::newRow("late by 4 ms: back on the second") << 5000 << 996;
    QTest::newRow("2.9 ms in: the fraction is not lost") << 2900 << 998;
    QTest::newRow("mid-second") << 250000 << 751;
    QTest::newRow("just before the second") << 999000 << 2;
    QTest::newRow("half a millisecond before") << 999500 << 1;
}

void TestWholeSecondTimer::armedFromTheWallClock()
{
    QFETCH(int, microsecond);
    QFETCH(int, delay);

    FakeTimeSource time;
    time.setMicrosecond(microsecond);
    WholeSecondTimer timer(time);
    const QTimer *inner = armed(timer);
    QVERIFY(!inner->isActive());
    timer.start();
    QVERIFY(inner->isActive());
    QCOMPARE(inner->interval(), delay);
    // One shot at a time, on a timer that does not round to coarse steps.
    QVERIFY(inner->isSingleShot());
    QCOMPARE(inner->timerType(), Qt::PreciseTimer);
}

void TestWholeSecondTimer::eachTickArmsTheNextFromTheClock()
{
    // The clock is read after the receiver's work: a slow tick, a step of
    // the clock or a resume is followed at the next tick.
    FakeTimeSource time;
    WholeSecondTimer timer(time);
    int ticks = 0;
    connect(&timer, &WholeSecondTimer::timeout, this, [&] {
        ++ticks;
        time.setMillisecond(ticks == 1 ? 37 : 612);
    });
    timer.start();
    runOut(timer);
    QCOMPARE(ticks, 1);
    QCOMPARE(armed(timer)->interval(), 964);
    runOut(timer);
    QCOMPARE(ticks, 2);
    QCOMPARE(armed(timer)->interval(), 389);
    QVERIFY(armed(timer)->isActive());
}

QTEST_GUILESS_MAIN(TestWholeSecondTimer)
#include "tst_wholesecondtimer.moc"
