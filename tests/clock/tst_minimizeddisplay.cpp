#include "assets/Images.h"
#include "clock/MinimizedDisplay.h"
#include "model/ClockState.h"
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
        ClockState state;
        FakeTimeSource time;
        FakeWindowSystem windows;
        QWidget window;
        MinimizedDisplay display{state, time, windows, &window, QStringLiteral("Clock")};
        Display()
        {
            window.setWindowTitle(QStringLiteral("Clock"));
            window.setWindowIcon(Images::icon());
        }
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
    void stepsOutsideTheCycleStartItAgain_data();
    void stepsOutsideTheCycleStartItAgain();
    void timersRunOnlyWhileMinimized();
};

void TestMinimizedDisplay::stepsOutsideTheCycleStartItAgain_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("shown"); // -1: the icon stays
    QTest::addColumn<int>("next");
    QTest::newRow("first step") << 0 << 0 << 1;
    QTest::newRow("the far end") << 10 << 10 << 11;
    QTest::newRow("last step wraps") << 19 << 1 << 0;
    QTest::newRow("past the cycle") << 25 << -1 << 0;
    QTest::newRow("negative") << -3 << -1 << -2;
}

void TestMinimizedDisplay::stepsOutsideTheCycleStartItAgain()
{
    QFETCH(int, step);
    QFETCH(int, shown);
    QFETCH(int, next);
    Display d;
    d.state.iconStep = qint16(step);
    d.display.showNextFrame();
    QCOMPARE(d.frame(), shown);
    QCOMPARE(int(d.state.iconStep), next);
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

QTEST_MAIN(TestMinimizedDisplay)
#include "tst_minimizeddisplay.moc"
