/*
 * Checks how the minimized display steps the window's icon, puts date and time in the caption and
 * rests another animation until the restore. Each test changes a plain widget's state and then
 * reports it through windowStateChanged(); results are read back from the widget's icon and title,
 * the timers and a callback counter. Time comes from a fake source set by hand, so a minimized
 * hour passes at once.
 */
#include "assets/Images.h"
#include "clock/MinimizedDisplay.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/FakeWindowSystem.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

// The minimized display on a plain window.
class TestMinimizedDisplay : public QObject {
    Q_OBJECT

    struct Display {
        // Declared before display, whose initializer takes time, windows and window: members are
        // built in this order and destroyed in reverse.
        FakeTimeSource time;
        FakeWindowSystem windows;
        QWidget window;
        MinimizedDisplay display{time, windows, &window, QStringLiteral("Clock")};
        Display()
        {
            window.setWindowTitle(QStringLiteral("Clock"));
            window.setWindowIcon(Images::icon());
        }
        // Index of the picture the window's icon shows, or -1 when it matches none. Both sides are
        // brought to RGB32 first, because images of different formats compare unequal.
        int frame() const
        {
            const QImage shown =
                window.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_RGB32);
            for (int n = 0; n < Images::FrameCount; ++n) {
                if (shown == Images::frame(n).toImage().convertToFormat(QImage::Format_RGB32))
                    return n;
            }
            return -1;
        }
    };

private slots:
    void iconSwingsAndStartsAgain_data();
    void iconSwingsAndStartsAgain();
    void timersRunOnlyWhileMinimized();
    void restingAnimationCatchesUp_data();
    void restingAnimationCatchesUp();
};

void TestMinimizedDisplay::iconSwingsAndStartsAgain_data()
{
    // The rows fit a swing of 20 steps over pictures 0 to 10 with neither end repeated: step 11
    // shows 10, step 20 is back at 1, and step 21 shows 0 again.
    QTest::addColumn<int>("frames"); // frames shown since the start
    QTest::addColumn<int>("shown");  // the picture the last one shows
    QTest::newRow("first step") << 1 << 0;
    QTest::newRow("the far end") << 11 << 10;
    QTest::newRow("last step") << 20 << 1;
    QTest::newRow("the cycle again") << 21 << 0;
}

void TestMinimizedDisplay::iconSwingsAndStartsAgain()
{
    QFETCH(int, frames);
    QFETCH(int, shown);
    Display d;
    for (int i = 0; i < frames; ++i)
        d.display.showNextFrame();
    QCOMPARE(d.frame(), shown);
}

void TestMinimizedDisplay::timersRunOnlyWhileMinimized()
{
    Display d;
    d.window.show();
    d.window.showMinimized();
    d.display.windowStateChanged();
    QVERIFY(d.display.frameTimer()->isActive());
    QVERIFY(d.display.captionTimer()->isActive());
    d.time.set(QStringLiteral("09:05:07"), QStringLiteral("03-20-1998"));
    d.display.secondBegan();
    QCOMPARE(d.window.windowTitle(), QStringLiteral("03-20-1998 09:05:07"));
    d.display.restoreWhenShown(); // still minimized
    QCOMPARE(d.window.windowTitle(), QStringLiteral("03-20-1998 09:05:07"));

    d.window.showNormal();
    d.display.windowStateChanged();
    QVERIFY(!d.display.frameTimer()->isActive());
    QVERIFY(!d.display.captionTimer()->isActive());
    d.time.set(QStringLiteral("09:05:08"), QStringLiteral("03-20-1998"));
    d.display.secondBegan(); // restored: the caption no longer follows
    d.display.restoreWhenShown();
    QCOMPARE(d.window.windowTitle(), QStringLiteral("Clock"));
}

void TestMinimizedDisplay::restingAnimationCatchesUp_data()
{
    QTest::addColumn<qint64>("minimizedFor"); // ms
    QTest::addColumn<int>("steps");           // run at the restore
    // At 83 ms a step, 20 steps a cycle.
    QTest::newRow("restored at once") << qint64(0) << 0;
    QTest::newRow("short of a step") << qint64(82) << 0;
    QTest::newRow("a few steps") << qint64(3 * 83 + 40) << 3;
    QTest::newRow("short of two cycles") << qint64(39 * 83) << 39;
    // Beyond two cycles only the last two run, ending on the same step.
    QTest::newRow("two cycles") << qint64(40 * 83) << 40;
    // 3600000 / 83 is 43373 whole steps, and 43373 % 20 is 13, so 13 + 40 = 53 steps run and leave
    // the cycle where all 43373 would have.
    QTest::newRow("an hour") << qint64(3600 * 1000) << 3600 * 1000 / 83 % 20 + 40;
    QTest::newRow("clock set back meanwhile") << qint64(-3600 * 1000) << 0;
}

void TestMinimizedDisplay::restingAnimationCatchesUp()
{
    QFETCH(qint64, minimizedFor);
    QFETCH(int, steps);
    Display d;
    QTimer swing;
    swing.start(83);
    int ran = 0;
    // ran counts only the steps made up at the restore; the swing's own timeouts are connected to
    // nothing here.
    d.display.restWhileMinimized(&swing, 20, [&] { ++ran; });
    d.window.show();
    // The LL keeps the product, 10^12, from overflowing an int.
    const qint64 start = 1000LL * 1000 * 1000 * 1000;
    d.time.setMoment(start, 0);

    d.display.windowStateChanged(); // shown: the animation runs on
    QVERIFY(swing.isActive());
    d.window.showMinimized();
    d.display.windowStateChanged();
    QVERIFY(!swing.isActive());
    d.display.windowStateChanged(); // resized, still minimized
    // Time moves only between minimizing and restoring, so the rest lasts exactly minimizedFor: 3
    // * 83 + 40 = 289 ms holds three whole steps.
    d.time.setMoment(start + minimizedFor, 0);
    d.window.showNormal();
    d.display.windowStateChanged();
    QCOMPARE(ran, steps);
    QVERIFY(swing.isActive());
    QCOMPARE(swing.interval(), 83);
    d.display.windowStateChanged(); // resized: nothing more to catch up
    QCOMPARE(ran, steps);
}

QTEST_MAIN(TestMinimizedDisplay)
#include "tst_minimizeddisplay.moc"
