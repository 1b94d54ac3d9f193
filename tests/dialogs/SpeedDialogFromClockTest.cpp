#include "dialogs/SetLedSpd.h"
#include "tests/support/ClockFixture.h"
#include "tests/support/FindByName.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

// The speed dialog as the clock's menu opens it: one at a time, loaded
// afresh at each opening, acting on the clock's own pendulum.
class SpeedDialogFromClockTest : public QObject {
    Q_OBJECT

private slots:
    void openApplyReopen();
    void chosenWhileMinimizedComesBack();
};

void SpeedDialogFromClockTest::openApplyReopen()
{
    ClockFixture f;
    f.temp.put("Zantor", {{"KivEnabled", "1"}, {"KivInterval", "200"}});
    ClockForm &clock = f.load();

    findByName<QAction>(&clock, "mnuLedSpdSet")->trigger();
    QPointer<SetLedSpd> first = findWindow<SetLedSpd>("SetLedSpd");
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QVERIFY(!first->parentWidget());
    QCOMPARE(findByName<QScrollBar>(first, "LedSpdScroll")->value(), 200);
    QCOMPARE(findByName<QLabel>(first, "LedSpdLbl")->text(), QStringLiteral("200"));

    // Chosen again while open: the same dialog, not a second one.
    findByName<QScrollBar>(first, "LedSpdScroll")->setValue(500);
    findByName<QAction>(&clock, "mnuLedSpdSet")->trigger();
    QCOMPARE(findWindow<SetLedSpd>("SetLedSpd"), first.data());
    int open = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        open += qobject_cast<SetLedSpd *>(w) != nullptr;
    QCOMPARE(open, 1);
    QCOMPARE(findByName<QScrollBar>(first, "LedSpdScroll")->value(), 500);

    findByName<QPushButton>(first, "cmdRen")->click();
    QCOMPARE(findByName<QTimer>(&clock, "PendulumTimer")->interval(), 500);
    QVERIFY(findByName<QTimer>(&clock, "PendulumTimer")->isActive());
    findByName<QPushButton>(first, "cmdCancel")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    QVERIFY(!findWindow<SetLedSpd>("SetLedSpd"));

    // Opened again: loaded afresh from the pendulum's interval.
    findByName<QAction>(&clock, "mnuLedSpdSet")->trigger();
    SetLedSpd *second = findWindow<SetLedSpd>("SetLedSpd");
    QVERIFY(second);
    QCOMPARE(findByName<QScrollBar>(second, "LedSpdScroll")->value(), 500);
    QCOMPARE(findByName<QLabel>(second, "LedSpdLbl")->text(), QStringLiteral("500"));
    QVERIFY(!findByName<QPushButton>(second, "cmdRen")->isEnabled());
    QVERIFY(!findByName<QPushButton>(second, "cmdOK")->isEnabled());
    // Loading moved the slider, so the first change enables both buttons.
    findByName<QScrollBar>(second, "LedSpdScroll")
        ->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QVERIFY(findByName<QPushButton>(second, "cmdRen")->isEnabled());
    QVERIFY(findByName<QPushButton>(second, "cmdOK")->isEnabled());

    // Closing the clock closes the dialog too.
    clock.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!findWindow<SetLedSpd>("SetLedSpd"));
}

void SpeedDialogFromClockTest::chosenWhileMinimizedComesBack()
{
    // Where the window manager lets the user minimize the dialog anyway,
    // the menu command brings it back, normal (that it also comes in front
    // is seen under a window manager, in dialogs_window_manager).
    ClockFixture f;
    ClockForm &clock = f.load();
    findByName<QAction>(&clock, "mnuLedSpdSet")->trigger();
    SetLedSpd *dialog = findWindow<SetLedSpd>("SetLedSpd");
    QVERIFY(QTest::qWaitForWindowActive(dialog));

    dialog->showMinimized();
    QTRY_VERIFY(dialog->isMinimized());
    findByName<QAction>(&clock, "mnuLedSpdSet")->trigger();
    QCOMPARE(findWindow<SetLedSpd>("SetLedSpd"), dialog);
    QVERIFY(!dialog->isMinimized());
    QVERIFY(dialog->isVisible());
}

QTEST_MAIN(SpeedDialogFromClockTest)
#include "SpeedDialogFromClockTest.moc"
