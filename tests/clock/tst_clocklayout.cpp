/*
 * Builds a bare window holding a lamp panel and two labels, lets the layout code place them, then
 * switches to the mini layout and back. The geometry recorded before the first switch is the
 * yardstick for the return. The mini layout is checked against fixed numbers, and both switches
 * must also update the stored size and swap which menu action is visible.
 */
#include "clock/ClockLayout.h"
#include "clock/LampPanel.h"
#include "layout/WindowGeometry.h"
#include "model/Pendulum.h"
#include "tests/support/TempStore.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>

// The two layouts on a window of labels and lamps, without the clock.
class TestClockLayout : public QObject {
    Q_OBJECT

    struct Window {
        // Members are destroyed in reverse order, so the layout goes before the widgets it points
        // to, and each child widget leaves its parent before the parent could delete it.
        TempStore temp;
        QWidget window;
        LampPanel panel{QPixmap(17, 17), &window};
        QLabel time{&panel};
        QLabel date{&panel};
        QAction mini;
        QAction normal;
        std::unique_ptr<ClockLayout> layout;
        Window()
        {
            std::array<Lamp *, 10> lamps{};
            for (int i = 0; i < Pendulum::LampCount; ++i) {
                lamps[std::size_t(i)] = panel.lamp(i);
                lamps[std::size_t(i)]->setGeometry(
                    QRect(Pendulum::LampPlaces[i], QSize(Pendulum::LampSize, Pendulum::LampSize)));
            }
            ClockLayout::placeLabels(&time, &date);
            ClockLayout::sizeWindow(&window);
            layout = std::make_unique<ClockLayout>(
                temp.store, &window, ClockLayout::Controls{&time, &date, lamps, &mini, &normal});
        }
    };

private slots:
    // Going back gives the normal layout exactly, however the halves were
    // rounded.
    void miniAndBackAgain();
};

void TestClockLayout::miniAndBackAgain()
{
    Window w;
    // Must be read before setMini, which changes these sizes.
    const QSize outer = WindowGeometry::outerSize(&w.window);
    const QRect time = w.time.geometry();
    const QRect date = w.date.geometry();
    const QRect lastLamp = w.panel.lamp(9)->geometry();

    w.layout->setMini();
    QCOMPARE(WindowGeometry::outerSize(&w.window), QSize(149, 174));
    QCOMPARE(w.time.geometry(), QRect(28, 12, 89, 21));
    QCOMPARE(w.panel.lamp(9)->geometry(), QRect(132, 48, 9, 9));
    // The store keeps "1" for mini and "0" for normal.
    QCOMPARE(w.temp.get(QStringLiteral("Zantor"), QStringLiteral("Size")), QStringLiteral("1"));
    QVERIFY(!w.mini.isVisible());
    QVERIFY(w.normal.isVisible());

    w.layout->setNormal();
    // Doubling the mini sizes would not do: 17 halves to 8 or 9, which doubles to 16 or 18.
    QCOMPARE(w.time.geometry(), time);
    QCOMPARE(w.date.geometry(), date);
    QCOMPARE(w.panel.lamp(9)->geometry(), lastLamp);
    QCOMPARE(WindowGeometry::outerSize(&w.window), outer);
    QCOMPARE(w.time.font().pointSizeF(), 36.0);
    QCOMPARE(w.date.font().pointSizeF(), 14.0);
    QCOMPARE(w.temp.get(QStringLiteral("Zantor"), QStringLiteral("Size")), QStringLiteral("0"));
    QVERIFY(w.mini.isVisible());
    QVERIFY(!w.normal.isVisible());
}

QTEST_MAIN(TestClockLayout)
#include "tst_clocklayout.moc"
