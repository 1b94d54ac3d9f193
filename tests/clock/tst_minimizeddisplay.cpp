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
        FakeTimeSource time;
        FakeWindowSystem windows;
        QWidget window;
        MinimizedDisplay display{time, windows, &window, QStringLiteral("Clock")};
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
    void iconSwingsAndStartsAgain_data();
    void iconSwingsAndStartsAgain();
    void timersRunOnlyWhileMinimized();
};

void TestMinimizedDisplay::iconSwingsAndStartsAgain_data()
{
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

QTEST_MAIN(TestMinimizedDisplay)
#include "tst_minimizeddisplay.moc"
