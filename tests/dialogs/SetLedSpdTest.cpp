/*
 * Drives the speed dialog through its slider, buttons and keys, and checks what each step does to
 * the label, the two buttons cmdRen and cmdOK, the pendulum's timer and the store. Each test
 * builds a Fixture, which sets the timer's interval first and then opens a dialog on it. The rule
 * behind many of the expected values is that the first change of the slider's value arms the
 * dialog and the next one enables both buttons. Moving the slider alone leaves the timer and the
 * store as they were; cmdRen and cmdOK carry the value over. Tests that look at the focus first
 * wait until the window is active.
 */
#include "dialogs/SetLedSpd.h"
#include "clock/PendulumSwing.h"
#include "tests/support/FindByName.h"
#include "tests/support/TempStore.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QtTest>

// The speed dialog against a pendulum and a store of its own.
class SetLedSpdTest : public QObject {
    Q_OBJECT

    struct Fixture {
        explicit Fixture(int interval)
        {
            // The interval has to be in place before the dialog is made, since the dialog opens on
            // the value it finds in the timer.
            pendulum.setInterval(interval);
            pendulum.start();
            // On the heap, because Qt::WA_DeleteOnClose makes the dialog delete itself when it
            // closes; a dialog held by value would be destroyed twice.
            dialog = new SetLedSpd(swing);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
        }
        // The pointer is null once a closed dialog has been deleted, and deleting null does
        // nothing. A dialog still open goes here, before the members it works on, because a
        // destructor's body runs ahead of its members' destruction.
        ~Fixture() { delete dialog.data(); }

        // Not the negation of buttonsDisabled(): with one button enabled and the other disabled
        // both functions return false, so a check of either one fails on a mixed state.
        bool buttonsEnabled() const
        {
            return findByName<QPushButton>(dialog, "cmdRen")->isEnabled()
                   && findByName<QPushButton>(dialog, "cmdOK")->isEnabled();
        }
        bool buttonsDisabled() const
        {
            return !findByName<QPushButton>(dialog, "cmdRen")->isEnabled()
                   && !findByName<QPushButton>(dialog, "cmdOK")->isEnabled();
        }
        // Whether the dialog was closed and, as the clock opens it, deleted.
        bool closed()
        {
            // Closing only schedules the deletion, and no event loop is running here that would
            // carry it out, so the deferred deletes are sent by hand. After a true result the
            // dialog pointer is null and must not be used.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return dialog.isNull();
        }

        // The order of these members matters: swing is built from temp, lamps and owner, and
        // pendulum is bound to swing's timer, so each must follow what it uses. On destruction the
        // order is reversed.
        TempStore temp;
        std::array<Lamp *, 10> lamps{}; // no tick runs here
        QObject owner;
        PendulumSwing swing{temp.store, lamps, &owner};
        QTimer &pendulum = *swing.timer();
        QPointer<SetLedSpd> dialog;
    };

private slots:
    // Qt Test runs a slot ending in _data before the test of the same name, then runs that test
    // once for each row.
    void opening_data();
    void opening();
    void defaultButton_data();
    void defaultButton();
    void defaultThenOk();
    void applyThenCancel();
    void drag_data();
    void drag();
    void mouseDrag();
    void keys_data();
    void keys();
    void focusAndTabOrder_data();
    void focusAndTabOrder();
    void sliderShowsFocus_data();
    void sliderShowsFocus();
    void enterAndEsc_data();
    void enterAndEsc();
    void window();
    void valueStaysInsideItsBox_data();
    void valueStaysInsideItsBox();
};

void SetLedSpdTest::opening_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("slider");
    // A column of its own because the label can differ from the slider: it is rewritten only when
    // the value changes, so a dialog opened at 20 still shows its laid-out text, 1000.
    QTest::addColumn<QString>("label");
    // Moves of the slider until both buttons are enabled: one when loading
    // the interval moved the slider (the dialog is armed), else two.
    QTest::addColumn<int>("movesToEnable");

    QTest::newRow("at 83") << 83 << 83 << "83" << 1;
    // The slider's laid-out value: setting it changes nothing.
    QTest::newRow("at 20, as laid out") << 20 << 20 << "1000" << 2;
    QTest::newRow("at 1000") << 1000 << 1000 << "1000" << 1;
    // Only a stored interval can be outside the range; the slider shows the
    // nearest bound.
    QTest::newRow("above the range") << 1500 << 1000 << "1000" << 1;
    // 5 is raised to 20, the value the slider already has, so nothing changes and the dialog stays
    // unarmed. 1500 is lowered to 1000, which is a change and arms it.
    QTest::newRow("below the range") << 5 << 20 << "1000" << 2;
    QTest::newRow("zero") << 0 << 20 << "1000" << 2;
}

void SetLedSpdTest::opening()
{
    QFETCH(int, interval);
    QFETCH(int, slider);
    QFETCH(QString, label);
    QFETCH(int, movesToEnable);

    Fixture f(interval);
    QCOMPARE(findByName<QScrollBar>(f.dialog, "LedSpdScroll")->value(), slider);
    QCOMPARE(findByName<QLabel>(f.dialog, "LedSpdLbl")->text(), label);
    QVERIFY(f.buttonsDisabled());
    QVERIFY(findByName<QPushButton>(f.dialog, "cmdDef")->isEnabled());
    // Opening neither changes the pendulum nor writes anything.
    QCOMPARE(f.pendulum.interval(), interval);
    QCOMPARE(f.temp.get("Zantor", "KivInterval"), QStringLiteral("<absent>"));
    QCOMPARE(f.temp.get("Zantor", "KivEnabled"), QStringLiteral("<absent>"));

    // Checking for disabled buttons before each move and for enabled ones after the last makes the
    // count exact. From 5 the slider stands at 20: the move to 21 arms the dialog, the move to 22
    // enables the buttons.
    for (int move = 1; move <= movesToEnable; ++move) {
        QVERIFY(f.buttonsDisabled());
        QScrollBar *scroll = findByName<QScrollBar>(f.dialog, "LedSpdScroll");
        // At the maximum a step up would change nothing and so would not count as a move; there
        // the slider steps down, from 1000 to 999.
        scroll->triggerAction(scroll->value() < scroll->maximum()
                                  ? QAbstractSlider::SliderSingleStepAdd
                                  : QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(findByName<QLabel>(f.dialog, "LedSpdLbl")->text(),
                 QString::number(findByName<QScrollBar>(f.dialog, "LedSpdScroll")->value()));
    }
    QVERIFY(f.buttonsEnabled());
}

void SetLedSpdTest::defaultButton_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("enabled");

    // Loading 500 has already armed the dialog, so the move to 83 is the change that enables the
    // buttons.
    QTest::newRow("armed, elsewhere") << 500 << true;
    // No change: nothing happens.
    QTest::newRow("at 83 already") << 83 << false;
    // The first change only arms the dialog.
    QTest::newRow("not armed") << 20 << false;
}

void SetLedSpdTest::defaultButton()
{
    QFETCH(int, interval);
    QFETCH(bool, enabled);

    Fixture f(interval);
    findByName<QPushButton>(f.dialog, "cmdDef")->click();
    QCOMPARE(findByName<QScrollBar>(f.dialog, "LedSpdScroll")->value(), 83);
    QCOMPARE(findByName<QLabel>(f.dialog, "LedSpdLbl")->text(), QStringLiteral("83"));
    QCOMPARE(findByName<QPushButton>(f.dialog, "cmdRen")->isEnabled(), enabled);
    QCOMPARE(findByName<QPushButton>(f.dialog, "cmdOK")->isEnabled(), enabled);
    // The default button only moves the slider.
    QCOMPARE(f.pendulum.interval(), interval);
    QCOMPARE(f.temp.get("Zantor", "KivInterval"), QStringLiteral("<absent>"));
}

void SetLedSpdTest::defaultThenOk()
{
    Fixture f(500);
    // Both entries start with values other than those expected at the end, so the checks below
    // pass only if cmdOK really wrote them.
    f.temp.put("Zantor", {{"KivInterval", "500"}, {"KivEnabled", "1"}});
    findByName<QPushButton>(f.dialog, "cmdDef")->click();
    findByName<QPushButton>(f.dialog, "cmdOK")->click();

    QCOMPARE(f.temp.get("Zantor", "KivInterval"), QStringLiteral("83"));
    // The flag goes with the interval: 0 is expected here with the default 83, while
    // applyThenCancel expects 1 with 500.
    QCOMPARE(f.temp.get("Zantor", "KivEnabled"), QStringLiteral("0"));
    QCOMPARE(f.pendulum.interval(), 83);
    QVERIFY(f.pendulum.isActive());
    QVERIFY(f.closed());
}

void SetLedSpdTest::applyThenCancel()
{
    Fixture f(83);
    // One call is enough to enable the buttons, because loading 83 has already armed the dialog.
    findByName<QScrollBar>(f.dialog, "LedSpdScroll")->setValue(500);
    QVERIFY(f.buttonsEnabled());
    findByName<QPushButton>(f.dialog, "cmdRen")->click();

    QCOMPARE(f.temp.get("Zantor", "KivInterval"), QStringLiteral("500"));
    QCOMPARE(f.temp.get("Zantor", "KivEnabled"), QStringLiteral("1"));
    QCOMPARE(f.pendulum.interval(), 500);
    QVERIFY(f.pendulum.isActive());
    // cmdRen applies the value but leaves the dialog open, with both buttons still enabled for
    // another go.
    QVERIFY(f.dialog->isVisible());
    QVERIFY(f.buttonsEnabled());

    // Moved on without applying, then cancelled: 500 stays.
    findByName<QScrollBar>(f.dialog, "LedSpdScroll")->setValue(700);
    findByName<QPushButton>(f.dialog, "cmdCancel")->click();
    QVERIFY(f.closed());
    // Cancelling neither takes over the 700 nor goes back to the 83 the dialog opened with.
    QCOMPARE(f.pendulum.interval(), 500);
    QCOMPARE(f.temp.get("Zantor", "KivInterval"), QStringLiteral("500"));
    QCOMPARE(f.temp.get("Zantor", "KivEnabled"), QStringLiteral("1"));
}

void SetLedSpdTest::drag_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<QList<int>>("thumb"); // places the thumb passes while held
    // armedAfter is put to the test only in rows where enabledAfter is false; with the buttons
    // enabled there is nothing left to find out.
    QTest::addColumn<bool>("armedAfter");
    QTest::addColumn<bool>("enabledAfter");

    QTest::newRow("armed") << 83 << QList<int>{120, 300, 450} << true << true;
    // Exactly one change at the release: it arms the dialog and no more.
    QTest::newRow("not armed") << 20 << QList<int>{120, 300, 450} << true << false;
    // Back where it started: no change at all.
    QTest::newRow("back to the start") << 83 << QList<int>{300, 83} << true << false;
    // The value never leaves 20, so the dialog is still unarmed after the release, and the extra
    // step to 21 only arms it.
    QTest::newRow("back to the start, not armed") << 20 << QList<int>{300, 20} << false << false;
}

void SetLedSpdTest::drag()
{
    QFETCH(int, interval);
    QFETCH(QList<int>, thumb);
    QFETCH(bool, armedAfter);
    QFETCH(bool, enabledAfter);

    Fixture f(interval);
    QScrollBar *scroll = findByName<QScrollBar>(f.dialog, "LedSpdScroll");
    // Stands in for holding the thumb. While the slider is down its position moves and sliderMoved
    // is emitted, but the value must stay put, which calls for a scroll bar with tracking off.
    scroll->setSliderDown(true);
    for (const int place : thumb) {
        scroll->setSliderPosition(place);
        // The label follows the thumb; nothing else happens while it is held.
        QCOMPARE(findByName<QLabel>(f.dialog, "LedSpdLbl")->text(), QString::number(place));
        QCOMPARE(scroll->value(), interval);
        QVERIFY(f.buttonsDisabled());
    }
    // The release takes the position over as the value, in one change at most: 83 becomes 450 in
    // the first row, whereas after 300 and back to 83 the two are equal and nothing is signalled.
    scroll->setSliderDown(false);

    QCOMPARE(scroll->value(), thumb.last());
    QCOMPARE(findByName<QLabel>(f.dialog, "LedSpdLbl")->text(), QString::number(thumb.last()));
    QCOMPARE(findByName<QPushButton>(f.dialog, "cmdRen")->isEnabled(), enabledAfter);
    QCOMPARE(findByName<QPushButton>(f.dialog, "cmdOK")->isEnabled(), enabledAfter);
    QCOMPARE(f.pendulum.interval(), interval);
    // Armed, the next change enables both buttons; not armed, it only arms.
    if (!enabledAfter) {
        // One more step tells an armed dialog from an unarmed one. After the unarmed drag to 450,
        // the step to 451 enables the buttons.
        scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(f.buttonsEnabled(), armedAfter);
    }
}

void SetLedSpdTest::mouseDrag()
{
    // The same through the mouse: press on the thumb, move, release.
    Fixture f(83);
    QScrollBar *scroll = findByName<QScrollBar>(f.dialog, "LedSpdScroll");
    // QScrollBar's own way of filling this option is protected, so it is filled by hand. Range,
    // position and page step must match the slider's, as the style works out the thumb's place and
    // length from them.
    QStyleOptionSlider option;
    option.initFrom(scroll);
    option.orientation = Qt::Horizontal;
    option.minimum = scroll->minimum();
    option.maximum = scroll->maximum();
    option.sliderPosition = scroll->sliderPosition();
    option.sliderValue = scroll->value();
    option.pageStep = scroll->pageStep();
    option.singleStep = scroll->singleStep();
    option.upsideDown = false;
    option.subControls = QStyle::SC_All;
    const QRect thumb = scroll->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                        QStyle::SC_ScrollBarSlider, scroll);
    QVERIFY(!thumb.isEmpty());

    const QPoint from = thumb.center();
    QTest::mousePress(scroll, Qt::LeftButton, {}, from);
    // Shows that the press landed on the thumb; a press on the groove beside it would page the
    // slider instead of starting a drag.
    QVERIFY(scroll->isSliderDown());
    // Each distance is counted from the point of the press, not from the previous move. The events
    // name the left button as held, because a scroll bar ignores moves without it.
    for (const int dx : {20, 40, 60}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx, 0)),
                         scroll->mapToGlobal(QPointF(from + QPoint(dx, 0))), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(scroll, &move);
        QCOMPARE(findByName<QLabel>(f.dialog, "LedSpdLbl")->text(),
                 QString::number(scroll->sliderPosition()));
        QVERIFY(scroll->sliderPosition() > 83);
        QVERIFY(f.buttonsDisabled());
    }
    // How many values a pixel stands for depends on the style and the thumb's length, so the place
    // reached is read back instead of being compared with a fixed number.
    const int released = scroll->sliderPosition();
    QTest::mouseRelease(scroll, Qt::LeftButton, {}, from + QPoint(60, 0));
    QCOMPARE(scroll->value(), released);
    QCOMPARE(findByName<QLabel>(f.dialog, "LedSpdLbl")->text(), QString::number(released));
    QVERIFY(f.buttonsEnabled());
}

void SetLedSpdTest::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");

    // From 500: the arrows move the thumb the way they point.
    QTest::newRow("Right") << int(Qt::Key_Right) << 501;
    QTest::newRow("Down") << int(Qt::Key_Down) << 501;
    QTest::newRow("Left") << int(Qt::Key_Left) << 499;
    QTest::newRow("Up") << int(Qt::Key_Up) << 499;
    // The page step is 100, so one key press leads from 500 to 600 or 400.
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << 600;
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << 400;
    QTest::newRow("Home") << int(Qt::Key_Home) << 20;
    QTest::newRow("End") << int(Qt::Key_End) << 1000;
}

void SetLedSpdTest::keys()
{
    QFETCH(int, key);
    QFETCH(int, expected);

    // Loading 500 arms the dialog, so a single key press is enough to enable the buttons. The key
    // is sent straight to the slider, which is why this test does not wait for the window to
    // become active.
    Fixture f(500);
    QTest::keyClick(findByName<QScrollBar>(f.dialog, "LedSpdScroll"), Qt::Key(key));
    QCOMPARE(findByName<QScrollBar>(f.dialog, "LedSpdScroll")->value(), expected);
    QCOMPARE(findByName<QLabel>(f.dialog, "LedSpdLbl")->text(), QString::number(expected));
    QVERIFY(f.buttonsEnabled());
}

void SetLedSpdTest::focusAndTabOrder_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("order");

    // The label is never focused; disabled buttons are skipped.
    QTest::newRow("buttons disabled")
        << false << QStringList{"cmdCancel", "cmdDef", "LedSpdScroll", "cmdCancel"};
    // Each list starts with the control after the slider, which has the focus at the opening, and
    // ends by repeating its first entry to show that the order goes round.
    QTest::newRow("buttons enabled")
        << true << QStringList{"cmdOK", "cmdCancel", "cmdDef", "cmdRen", "LedSpdScroll", "cmdOK"};
}

void SetLedSpdTest::focusAndTabOrder()
{
    QFETCH(bool, enabled);
    QFETCH(QStringList, order);

    Fixture f(83);
    f.dialog->activateWindow();
    // The application has no focus widget until one of its windows is active, so this wait must
    // come before the checks of the focus.
    QVERIFY(QTest::qWaitForWindowActive(f.dialog));
    QCOMPARE(QApplication::focusWidget(), findByName<QScrollBar>(f.dialog, "LedSpdScroll"));
    if (enabled) {
        // Enables the buttons with a key, from 83 to 84, so that the focus stays on the slider
        // where the expected order begins.
        QTest::keyClick(findByName<QScrollBar>(f.dialog, "LedSpdScroll"), Qt::Key_Right);
        QCOMPARE(findByName<QScrollBar>(f.dialog, "LedSpdScroll")->value(), 84);
        QVERIFY(f.buttonsEnabled());
    }
    for (const QString &next : order) {
        // The target is looked up anew each time, since every Tab moves the focus on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), next);
    }
}

void SetLedSpdTest::sliderShowsFocus_data()
{
    QTest::addColumn<QString>("style");
    QTest::newRow("Fusion") << "Fusion";
    QTest::newRow("Windows") << "Windows";
}

// The slider looks focused while it has the focus, at the opening and
// when Tab comes back to it, and plain when the focus is elsewhere.
void SetLedSpdTest::sliderShowsFocus()
{
    QFETCH(QString, style);
    // setStyle() does not take ownership of the style. Declared ahead of the fixture, it outlives
    // the dialog whose slider uses it.
    const std::unique_ptr<QStyle> look(QStyleFactory::create(style));
    QVERIFY(look);
    Fixture f(83);
    findByName<QScrollBar>(f.dialog, "LedSpdScroll")->setStyle(look.get());
    f.dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.dialog));
    QScrollBar *slider = findByName<QScrollBar>(f.dialog, "LedSpdScroll");
    QCOMPARE(QApplication::focusWidget(), slider);
    const QImage atOpening = slider->grab().toImage();

    // At 83 the two buttons are disabled, so this Tab goes to cmdCancel, and two more lead back to
    // the slider.
    QTest::keyClick(slider, Qt::Key_Tab);
    QVERIFY(!slider->hasFocus());
    const QImage elsewhere = slider->grab().toImage();
    QVERIFY2(atOpening != elsewhere, "the focused slider looks as it does without the focus");

    // Back round the tab order: cmdDef, then the slider.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), slider);
    QVERIFY2(slider->grab().toImage() != elsewhere, "the slider shows no focus after Tab");
}

void SetLedSpdTest::enterAndEsc_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    // The slider is moved to 500 without being applied, so 83 here means that the key applied
    // nothing and 500 that it pressed cmdRen or cmdOK.
    QTest::addColumn<int>("interval"); // the pendulum's afterwards
    QTest::addColumn<bool>("closed");

    // Neither key stands for a button.
    QTest::newRow("Enter on the slider") << "LedSpdScroll" << int(Qt::Key_Return) << 83 << false;
    QTest::newRow("keypad Enter on the slider")
        << "LedSpdScroll" << int(Qt::Key_Enter) << 83 << false;
    QTest::newRow("Esc on the slider") << "LedSpdScroll" << int(Qt::Key_Escape) << 83 << false;
    QTest::newRow("Esc on 設定") << "cmdOK" << int(Qt::Key_Escape) << 83 << false;
    // Enter and Space press the button that has the focus.
    QTest::newRow("Enter on 更新") << "cmdRen" << int(Qt::Key_Return) << 500 << false;
    QTest::newRow("Enter on 設定") << "cmdOK" << int(Qt::Key_Return) << 500 << true;
    QTest::newRow("Enter on キャンセル") << "cmdCancel" << int(Qt::Key_Return) << 83 << true;
    QTest::newRow("Space on 設定") << "cmdOK" << int(Qt::Key_Space) << 500 << true;
}

void SetLedSpdTest::enterAndEsc()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, interval);
    QFETCH(bool, closed);

    Fixture f(83);
    // Must come before the focus is set: the change enables cmdRen and cmdOK, and a disabled
    // button cannot take the focus.
    findByName<QScrollBar>(f.dialog, "LedSpdScroll")->setValue(500);
    f.dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.dialog));
    // Looked up as a plain QWidget because a row may name the slider or a button.
    auto *target = f.dialog->findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key));

    // closed() also carries out a pending deletion, so a dialog that closed when it should not
    // have is noticed too. The timer belongs to the fixture and can still be read afterwards.
    QCOMPARE(f.closed(), closed);
    QCOMPARE(f.pendulum.interval(), interval);
}

void SetLedSpdTest::window()
{
    Fixture f(83);
    SetLedSpd *d = f.dialog;
    QCOMPARE(d->windowTitle(), QStringLiteral("LED速度設定"));
    const Qt::WindowFlags flags = d->windowFlags();
    // With this flag the window gets just the title bar parts asked for by name, so the missing
    // hints below mean a title without a close button or a system menu.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!d->parentWidget());

    // Places as laid out in twips, 15 to the pixel.
    const auto px = [](int l, int t, int w, int h) {
        // The divisions leave no remainder for the places used here: 120, 120, 855, 375 becomes 8,
        // 8, 57, 25.
        return QRect(l / 15, t / 15, w / 15, h / 15);
    };
    QCOMPARE(d->size(), QSize(3375 / 15, 1575 / 15));
    QCOMPARE(findByName<QLabel>(d, "LedSpdLbl")->geometry(), px(120, 120, 855, 375));
    QCOMPARE(findByName<QPushButton>(d, "cmdDef")->geometry(), px(1680, 120, 1575, 375));
    QCOMPARE(findByName<QScrollBar>(d, "LedSpdScroll")->geometry(), px(120, 600, 3135, 375));
    QCOMPARE(findByName<QPushButton>(d, "cmdOK")->geometry(), px(120, 1080, 975, 375));
    QCOMPARE(findByName<QPushButton>(d, "cmdCancel")->geometry(), px(1200, 1080, 975, 375));
    QCOMPARE(findByName<QPushButton>(d, "cmdRen")->geometry(), px(2280, 1080, 975, 375));

    QCOMPARE(findByName<QPushButton>(d, "cmdDef")->text(), QStringLiteral("デフォルト"));
    QCOMPARE(findByName<QPushButton>(d, "cmdOK")->text(), QStringLiteral("設定"));
    QCOMPARE(findByName<QPushButton>(d, "cmdCancel")->text(), QStringLiteral("キャンセル"));
    QCOMPARE(findByName<QPushButton>(d, "cmdRen")->text(), QStringLiteral("更新"));
    QCOMPARE(findByName<QPushButton>(d, "cmdDef")->toolTip(),
             QStringLiteral("速度を初期値に設定します。"));
    QCOMPARE(findByName<QPushButton>(d, "cmdOK")->toolTip(),
             QStringLiteral("上の数字で速度を設定しこのウィンドウを閉じます。"));
    QCOMPARE(findByName<QPushButton>(d, "cmdCancel")->toolTip(),
             QStringLiteral("このウィンドウを閉じます。"));
    QCOMPARE(findByName<QPushButton>(d, "cmdRen")->toolTip(),
             QStringLiteral("上の数字で速度を設定します。"));

    // The opening rows depend on these bounds: intervals outside 20 to 1000 are shown as the
    // nearer one.
    QCOMPARE(findByName<QScrollBar>(d, "LedSpdScroll")->minimum(), 20);
    QCOMPARE(findByName<QScrollBar>(d, "LedSpdScroll")->maximum(), 1000);
    QCOMPARE(findByName<QScrollBar>(d, "LedSpdScroll")->pageStep(), 100);
    QCOMPARE(findByName<QScrollBar>(d, "LedSpdScroll")->singleStep(), 1);
    QVERIFY(findByName<QLabel>(d, "LedSpdLbl")->alignment().testFlag(Qt::AlignRight));
    QCOMPARE(findByName<QLabel>(d, "LedSpdLbl")->font().pointSizeF(), 15.75);
    // The widest value fits the label in the face it is shown in.
    QVERIFY(QFontMetrics(findByName<QLabel>(d, "LedSpdLbl")->font())
                .horizontalAdvance(QStringLiteral("1000"))
            <= findByName<QLabel>(d, "LedSpdLbl")->contentsRect().width());
}

void SetLedSpdTest::valueStaysInsideItsBox_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("the widest, as laid out") << 1000;
    QTest::newRow("three digits") << 888;
    QTest::newRow("the narrowest") << 20;
}

void SetLedSpdTest::valueStaysInsideItsBox()
{
    // Drawn as the user sees it: the digits keep off the box's border on
    // every side, in the face they are shown in.
    QFETCH(int, value);
    Fixture f(83);
    QLabel *label = findByName<QLabel>(f.dialog, "LedSpdLbl");
    // Written straight into the label, past the slider, so that the drawing is tested apart from
    // the dialog's rules.
    label->setText(QString::number(value));
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect inside = label->contentsRect();
    // The top left corner inside the frame serves as the background colour. This relies on no
    // digit reaching it, which the right alignment helps to ensure.
    const QRgb ground = image.pixel(inside.left(), inside.top());
    QRect ink;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // Any difference from the background counts as ink, so the faint edges of smoothed
            // digits are included. The union grows into the smallest rectangle around them all.
            if (image.pixel(x, y) != ground)
                ink |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(!ink.isEmpty());
    // The margin is two pixels at the left and right and one at the top and bottom. With an inside
    // of 0 to 54 across, ink may lie from 2 to 52.
    const QRect clear = inside.adjusted(2, 1, -2, -1);
    QVERIFY2(clear.contains(ink), qPrintable(QStringLiteral("digits at %1..%2, box inside %3..%4")
                                                 .arg(ink.left())
                                                 .arg(ink.right())
                                                 .arg(inside.left())
                                                 .arg(inside.right())));
}

QTEST_MAIN(SetLedSpdTest)
#include "SetLedSpdTest.moc"
