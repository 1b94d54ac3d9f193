/*
 * Drives one clock window through its start-up, menu commands, timer steps, minimizing and
 * closing, and checks the widgets, the stored text and the calls and messages recorded by the
 * fixture. A test usually fills the temporary store, loads the form through ClockFixture, triggers
 * actions by object name or calls timer handlers through ClockFormTestAccess, and then compares.
 * Order matters: what is filled before load() is seen by start-up, what is filled after it only by
 * commands that read the store again. Handlers are mostly called directly, so results depend on
 * the number of steps and not on real time. Places are stored in twips, 15 to a pixel, so pixel
 * 200 is stored as 3000.
 */
#include "tests/support/ClockFixture.h"
#include "tests/support/ClockFormTestAccess.h"
#include "tests/support/FindByName.h"

#include "assets/Images.h"
#include "clock/WholeSecondTimer.h"
#include "dialogs/SetLedSpd.h"
#include "layout/Twips.h"
#include "layout/WindowGeometry.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

namespace {

// Writes through a second SettingsStore on the same folder, as another program would.
// SettingsStore caches nothing, so the form's next read finds these values even when they are
// filled in after load(). The untyped writeSetting is used so that a row can hold text that is no
// number, such as "Winpos=yes". An empty list writes nothing and leaves the file as it was.
void fill(TempStore &temp, const QStringList &entries)
{
    SettingsStore other(temp.dir.path());
    for (const QString &entry : entries) {
        // Splits at the first equals sign, so a value may contain further ones. Every entry needs
        // a sign: "SetPositionLeft=-300" gives the key "SetPositionLeft" and the value "-300".
        const qsizetype eq = entry.indexOf(u'=');
        other.writeSetting(QStringLiteral("Hoskel"), QStringLiteral("Zantor"), entry.left(eq),
                           entry.mid(eq + 1));
    }
}

// QImage equality also compares the format, so the shown icon and the images it is compared with
// are all brought to RGB32 first.
QImage imageOf(const QIcon &icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_RGB32);
}

// Finds out which picture an icon shows by comparing pixels, as an icon carries no frame number.
// The result is a frame's index from 0, -1 for the normal icon, or -2 when nothing matches, so a
// wrong picture cannot pass for either.
int frameShown(const QIcon &icon)
{
    const QImage shown = imageOf(icon);
    for (int n = 0; n < Images::FrameCount; ++n) {
        if (shown == Images::frame(n).toImage().convertToFormat(QImage::Format_RGB32))
            return n;
    }
    if (shown == Images::icon().toImage().convertToFormat(QImage::Format_RGB32))
        return -1; // the normal icon
    return -2;
}

// Markers in the place columns, far outside the test screens so that they cannot be mistaken for
// an expected place. AnyPlace skips the comparison in startUp(); OnPrimary is replaced in
// rememberedPlaces() by the corner of the primary screen's available area, which is known only
// while the test runs.
constexpr QPoint AnyPlace(-100000, -100000);
constexpr QPoint OnPrimary(-200000, -200000);

} // namespace

// Qt Test runs the slots in the order declared here and calls a test once for each row that its
// _data slot adds. Each test builds its own fixture, so no store, window or message passes from
// one test or row to the next.
class TestClockForm : public QObject {
    Q_OBJECT
private slots:
    void startUp_data();
    void startUp();
    void startUpSaysWhenTheStoreIsDamaged();
    void damagedWhileRunning();
    void unwritableStoreIsToldOnce();
    void togglesWhileTheStoreCannotBeWritten_data();
    void togglesWhileTheStoreCannotBeWritten();
    void miniThenNormal();
    void menuBarShowsEveryItem_data();
    void menuBarShowsEveryItem();
    void tickTexts_data();
    void tickTexts();
    void pendulumSwings();
    void pendulumKeepsItsStepAcrossSpeedChanges();
    void endings_data();
    void endings();
    void alwaysOnTop_data();
    void alwaysOnTop();
    void positionMemorySwitchedOn();
    void positionMemorySwitchedOff();
    void rememberedPlaces_data();
    void rememberedPlaces();
    void alwaysOnTopKeepsTheMiniLayout();
    void minimizedDisplay();
    void restoredBeforeTheFirstCaptionTick();
    void tickOnTheWholeSecond();
    void settingsPrograms_data();
    void settingsPrograms();
    void speedDialogIsOneWindowAndClosesWithTheClock();
};

void TestClockForm::startUp_data()
{
    QTest::addColumn<QStringList>("store");
    QTest::addColumn<bool>("onTopChecked");
    QTest::addColumn<bool>("positionChecked");
    QTest::addColumn<QStringList>("onTopCalls");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("sizeMode");
    QTest::addColumn<bool>("mini");

    const QStringList notTop{QStringLiteral("notopmost")};
    const QStringList top{QStringLiteral("topmost")};
    // The outer size tells whether the on-top switch was made: a normal window is 297 wide after
    // either "topmost" or "notopmost", and keeps the 298 of its layout when no call is made, as
    // with Winpos 2. In the mini layout start-up ends at 149 x 174 in both cases.
    const QSize switched(297, 255), laidOut(298, 255), mini(149, 174);

    QTest::newRow("fresh store") << QStringList{} << false << false << notTop << switched
                                 << AnyPlace << 83 << 0 << false;
    QTest::newRow("on top") << QStringList{"Winpos=1"} << true << false << top << switched
                            << AnyPlace << 83 << 0 << false;
    QTest::newRow("Winpos 2: not switched")
        << QStringList{"Winpos=2"} << false << false << QStringList{} << laidOut << AnyPlace << 83
        << 0 << false;
    // Text that is not a number counts as the key's default, so this row expects the same as the
    // fresh store, while the stored "yes" itself must stay.
    QTest::newRow("Winpos not a number") << QStringList{"Winpos=yes"} << false << false << notTop
                                         << switched << AnyPlace << 83 << 0 << false;
    // In twips, 6000 / 15 = 400 from the left and 3000 / 15 = 200 from the top.
    QTest::newRow("remembered place")
        << QStringList{"SetPosition=1", "SetPositionTop=3000", "SetPositionLeft=6000"} << false
        << true << notTop << switched << QPoint(400, 200) << 83 << 0 << false;
    // With memory on but no place stored, both coordinates fall back to 0; the window is then
    // really put there and not left where the window system would place it.
    QTest::newRow("remembered, no keys") << QStringList{"SetPosition=1"} << false << true << notTop
                                         << switched << QPoint(0, 0) << 83 << 0 << false;
    QTest::newRow("memory off ignores the keys")
        << QStringList{"SetPosition=0", "SetPositionTop=3000", "SetPositionLeft=6000"} << false
        << false << notTop << switched << AnyPlace << 83 << 0 << false;
    QTest::newRow("speed 200") << QStringList{"KivEnabled=1", "KivInterval=200"} << false << false
                               << notTop << switched << AnyPlace << 200 << 0 << false;
    QTest::newRow("custom speed without interval")
        << QStringList{"KivEnabled=1"} << false << false << notTop << switched << AnyPlace << 83
        << 0 << false;
    QTest::newRow("standard speed ignores 500")
        << QStringList{"KivEnabled=0", "KivInterval=500"} << false << false << notTop << switched
        << AnyPlace << 83 << 0 << false;
    // Only 1 switches the custom speed on. With 2 the stored 200 is ignored and the pendulum keeps
    // its standard 83 ms.
    QTest::newRow("KivEnabled 2") << QStringList{"KivEnabled=2", "KivInterval=200"} << false
                                  << false << notTop << switched << AnyPlace << 83 << 0 << false;
    // A number outside the key's range is moved to the nearest bound, here 20 at the low end and
    // 1000 at the high end. Text that is no number gives the default 83 instead, as the row with
    // "fast" shows.
    QTest::newRow("interval 2 runs at 20")
        << QStringList{"KivEnabled=1", "KivInterval=2"} << false << false << notTop << switched
        << AnyPlace << 20 << 0 << false;
    QTest::newRow("interval -5 runs at 20")
        << QStringList{"KivEnabled=1", "KivInterval=-5"} << false << false << notTop << switched
        << AnyPlace << 20 << 0 << false;
    QTest::newRow("interval 5000 runs at 1000")
        << QStringList{"KivEnabled=1", "KivInterval=5000"} << false << false << notTop << switched
        << AnyPlace << 1000 << 0 << false;
    QTest::newRow("interval not a number")
        << QStringList{"KivEnabled=1", "KivInterval=fast"} << false << false << notTop << switched
        << AnyPlace << 83 << 0 << false;
    QTest::newRow("mini, not switched") << QStringList{"Size=1", "Winpos=2"} << false << false
                                        << QStringList{} << mini << AnyPlace << 83 << 1 << true;
    QTest::newRow("mini and on top") << QStringList{"Size=1", "Winpos=1"} << true << false << top
                                     << mini << AnyPlace << 83 << 1 << true;
    // A size that is neither normal nor mini gets the normal layout and is not corrected in the
    // store: startUp() expects the 2 to be there still.
    QTest::newRow("Size 2") << QStringList{"Size=2"} << false << false << notTop << switched
                            << AnyPlace << 83 << 2 << false;
}

void TestClockForm::startUp()
{
    QFETCH(QStringList, store);
    QFETCH(bool, onTopChecked);
    QFETCH(bool, positionChecked);
    QFETCH(QStringList, onTopCalls);
    QFETCH(QSize, outer);
    QFETCH(QPoint, place);
    QFETCH(int, interval);
    QFETCH(int, sizeMode);
    QFETCH(bool, mini);

    ClockFixture f;
    fill(f.temp, store);
    ClockForm &form = f.load();

    QCOMPARE(findByName<QAction>(&form, "mnuTOP")->isChecked(), onTopChecked);
    QCOMPARE(findByName<QAction>(&form, "mnuPosition")->isChecked(), positionChecked);
    // Compares the whole list, so a second switch during start-up would fail as much as a missing
    // one.
    QCOMPARE(f.windows.calls, onTopCalls);
    QCOMPARE(WindowGeometry::outerSize(&form), outer);
    if (place != AnyPlace)
        QCOMPARE(form.pos(), place);
    QCOMPARE(findByName<QTimer>(&form, "PendulumTimer")->interval(), interval);
    QVERIFY(findByName<QTimer>(&form, "PendulumTimer")->isActive());
    QCOMPARE(findByName<QTimer>(&form, "TIMETimer")->interval(), 150);
    QCOMPARE(findByName<QTimer>(&form, "TIMETimer")->timerType(), Qt::PreciseTimer);
    QVERIFY(findByName<QTimer>(&form, "TIMETimer")->isActive());
    // WholeSecondTimer is not a QTimer itself; the timer it runs on is its child, so that is the
    // one to ask.
    QVERIFY(findByName<WholeSecondTimer>(&form, "SecondTimer")->findChild<QTimer *>()->isActive());
    QVERIFY(!findByName<QTimer>(&form, "MICONT")->isActive());
    QVERIFY(!findByName<QTimer>(&form, "IconCapTimer")->isActive());
    QCOMPARE(findByName<QAction>(&form, "mnuMinSize")->isVisible(), !mini);
    QCOMPARE(findByName<QAction>(&form, "mnuNormalSize")->isVisible(), mini);
    QVERIFY(form.isVisible());
    QCOMPARE(form.windowTitle(), QStringLiteral("Ｖｅｌｍｏｒａ"));
    QCOMPARE(f.litLamp(), -1); // all dark until the first pendulum tick

    // Only the size key may have been written (mini writes "1" again).
    QCOMPARE(f.stored("Size"),
             mini ? QStringLiteral("1")
                  : (sizeMode == 2 ? QStringLiteral("2") : QStringLiteral("<absent>")));
    // Start-up reads this key and must not write it back, not even when it had to use another
    // value in place of the stored text.
    QCOMPARE(f.stored("Winpos"), store.contains(QStringLiteral("Winpos=1"))   ? QStringLiteral("1")
                                 : store.contains(QStringLiteral("Winpos=2")) ? QStringLiteral("2")
                                 : store.contains(QStringLiteral("Winpos=yes"))
                                     ? QStringLiteral("yes")
                                     : QStringLiteral("<absent>"));
    // Values out of range or of the wrong kind do not make the file damaged, so none of the rows
    // may bring up a message.
    QVERIFY(f.messages.shown.isEmpty());
}

void TestClockForm::startUpSaysWhenTheStoreIsDamaged()
{
    ClockFixture f;
    // Part of the file must still read as settings. A file in which no line does is refused as
    // some other program's file, and then no copy would be made and nothing could be written.
    const QByteArray damaged("[Zantor]\nWinpos=1\n[broken\n\xff\xfe\x01=\n");
    QFile file(f.temp.file());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();

    ClockForm &form = f.load();
    // The message may come during load() or only once the event loop runs; this form waits for it
    // in either case.
    QTRY_COMPARE(f.messages.shown.size(), 1);
    const QString &message = f.messages.shown[0];
    QVERIFY(message.startsWith(QStringLiteral("warn:Ｖｅｌｍｏｒａ:")));
    QVERIFY2(message.contains(f.temp.file()), qPrintable(message));
    QVERIFY(form.isVisible());
    QVERIFY(findByName<QTimer>(&form, "TIMETimer")->isActive());

    // What the user had is kept, byte for byte, and the message says where.
    const QString copy = f.temp.store.damagedCopy();
    QVERIFY(!copy.isEmpty());
    QVERIFY2(message.contains(copy), qPrintable(message));
    QFile kept(copy);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), damaged);

    // Writing over the damaged file later says nothing more.
    findByName<QAction>(&form, "mnuTOP")->trigger();
    // Lets events that are already pending run, so that a second message queued by the toggle
    // would be counted.
    QTest::qWait(0);
    QCOMPARE(f.messages.shown.size(), 1);
}

void TestClockForm::damagedWhileRunning()
{
    ClockFixture f;
    ClockForm &form = f.load();
    QFile file(f.temp.file());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Zantor]\nWinpos=0\ngarbage without an equals sign\n");
    file.close();

    // The damage came after start-up had checked the store, so this click is the first to meet it.
    // It reads the Winpos=0 that still stands in the file, turns it to 1, and has the file copied
    // before the write.
    findByName<QAction>(&form, "mnuTOP")->trigger();
    findByName<QAction>(&form, "mnuMinSize")->trigger();
    QTRY_COMPARE(f.messages.shown.size(), 1);
    QVERIFY2(f.messages.shown[0].contains(f.temp.file() + QStringLiteral(".damaged")),
             qPrintable(f.messages.shown[0]));
    QCOMPARE(f.stored("Winpos"), QStringLiteral("1"));
}

void TestClockForm::unwritableStoreIsToldOnce()
{
    // A store whose folder is a plain file cannot be written, not even by root.
    ClockFixture f;
    QTemporaryFile notAFolder;
    QVERIFY(notAFolder.open());
    SettingsStore store(notAFolder.fileName());
    // Built by hand because the fixture's load() uses the fixture's store. A SettingsStore cannot
    // be copied, so the services can only refer to it: the store and the temporary file are
    // declared before the form in order to outlive it.
    ClockForm form(ClockForm::Services{store, f.time, f.windows, f.sound, f.messages, [] {}});
    form.formLoad();
    findByName<QAction>(&form, "mnuTOP")->trigger();
    findByName<QAction>(&form, "mnuMinSize")->trigger();
    findByName<QAction>(&form, "mnuPosition")->trigger();
    // Three commands fail to save, yet one message is expected. The wait after the first gives a
    // late second one time to appear before the count is taken again.
    QTRY_COMPARE(f.messages.shown.size(), 1);
    QTest::qWait(10);
    QCOMPARE(f.messages.shown.size(), 1);
    QVERIFY(f.messages.shown[0].contains(QStringLiteral("保存できません")));
    QVERIFY(f.messages.shown[0].contains(notAFolder.fileName()));
    // The clock goes on.
    QVERIFY(findByName<QTimer>(&form, "TIMETimer")->isActive());
    // The mini command took effect in the window although its size could not be stored.
    QVERIFY(findByName<QAction>(&form, "mnuNormalSize")->isVisible());
}

// A store that stops taking writes while the clock runs: the two toggles
// keep turning over what the window shows, the file keeps what it held, and
// once it can be written again nothing of the failed changes gets into it.
void TestClockForm::togglesWhileTheStoreCannotBeWritten_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("常に手前に表示") << "mnuTOP";
    QTest::newRow("位置保存") << "mnuPosition";
}

void TestClockForm::togglesWhileTheStoreCannotBeWritten()
{
    QFETCH(QString, command);
    ClockFixture f;
    ClockForm &form = f.load();
    QAction *item = command == u"mnuTOP" ? findByName<QAction>(&form, "mnuTOP")
                                         : findByName<QAction>(&form, "mnuPosition");
    const QByteArray before = f.temp.bytes();
    // The temporary file's name taken by a folder: no write gets through,
    // also for root.
    const QString blocker = f.temp.file() + QStringLiteral(".tmp");
    // The subfolder keeps the blocking folder from being empty, so neither a plain rmdir nor a
    // rename over it can clear the way.
    QVERIFY(QDir().mkpath(blocker + QStringLiteral("/x")));
    QList<bool> shown;
    for (int click = 0; click < 3; ++click) {
        item->trigger();
        shown << item->isChecked();
    }
    // The file has no value for the key throughout, and an absent value toggles to on. Going by
    // the file alone would therefore give true three times; the false in the middle shows that the
    // toggle follows the window while saving fails.
    QCOMPARE(shown, (QList<bool>{true, false, true}));
    QCOMPARE(f.temp.bytes(), before);
    QTRY_COMPARE(f.messages.shown.size(), 1);
    QVERIFY(f.messages.shown[0].contains(QStringLiteral("引き継がれません")));

    QVERIFY(QDir(blocker).removeRecursively());
    findByName<QAction>(&form, "mnuMinSize")->trigger();
    // The whole contents are compared: the size is the only entry, so none of the three failed
    // toggles was saved along with this later change.
    QCOMPARE(f.temp.entries(), QStringList{"Zantor/Size=1"});
    // Writable again: the next click turns over what the window shows and
    // is saved; from then on the toggle goes by the file once more.
    const char *key = command == u"mnuTOP" ? "Winpos" : "SetPosition";
    // The window shows the item checked while the file lacks the key. Going by the window gives
    // off and "0"; going by the file would have given on and "1".
    item->trigger();
    QVERIFY(!item->isChecked());
    QCOMPARE(f.stored(key), QStringLiteral("0"));
    item->trigger();
    QVERIFY(item->isChecked());
    QCOMPARE(f.stored(key), QStringLiteral("1"));
}

void TestClockForm::miniThenNormal()
{
    ClockFixture f;
    // A Winpos of 2 keeps the on-top switch out of this test, so the outer sizes are those of the
    // layouts alone, 298 wide and not 297.
    fill(f.temp, {QStringLiteral("Winpos=2")});
    ClockForm &form = f.load();

    findByName<QAction>(&form, "mnuMinSize")->trigger();
    QCOMPARE(WindowGeometry::outerSize(&form), QSize(149, 174));
    // Mini geometry is the normal one halved, with halves rounded up: the time label's 56, 24, 177
    // x 41 becomes 28, 12, 89 x 21, and a lamp of 17 becomes 9. The window's width halves as well,
    // 298 to 149, but its height does not, and the date's font is 7.125 and not half of 14.
    QCOMPARE(findByName<QLabel>(&form, "TimeLBL")->geometry(), QRect(28, 12, 89, 21));
    QCOMPARE(findByName<QLabel>(&form, "TimeLBL")->font().pointSizeF(), 18.0);
    QCOMPARE(findByName<QLabel>(&form, "DateLBL")->geometry(), QRect(44, 36, 57, 9));
    QCOMPARE(findByName<QLabel>(&form, "DateLBL")->font().pointSizeF(), 7.125);
    QCOMPARE(ClockFormTestAccess{form}.lamps()[0]->geometry(), QRect(4, 48, 9, 9));
    QCOMPARE(ClockFormTestAccess{form}.lamps()[9]->geometry(), QRect(132, 48, 9, 9));
    QCOMPARE(f.stored("Size"), QStringLiteral("1"));
    QVERIFY(!findByName<QAction>(&form, "mnuMinSize")->isVisible());
    QVERIFY(findByName<QAction>(&form, "mnuNormalSize")->isVisible());
    // Every control still fits the window's area below the menu bar.
    for (const Lamp *led : ClockFormTestAccess{form}.lamps())
        QVERIFY(form.centralWidget()->rect().contains(led->geometry()));

    findByName<QAction>(&form, "mnuNormalSize")->trigger();
    QCOMPARE(WindowGeometry::outerSize(&form), QSize(298, 255));
    // The same size in the stored unit: 255 x 15 = 3825 and 298 x 15 = 4470.
    QCOMPARE(Twips::fromPixels(WindowGeometry::outerSize(&form).height()), 3825.0);
    QCOMPARE(Twips::fromPixels(WindowGeometry::outerSize(&form).width()), 4470.0);
    QCOMPARE(findByName<QLabel>(&form, "TimeLBL")->geometry(), QRect(56, 24, 177, 41));
    QCOMPARE(findByName<QLabel>(&form, "TimeLBL")->font().pointSizeF(), 36.0);
    QCOMPARE(findByName<QLabel>(&form, "DateLBL")->geometry(), QRect(88, 72, 113, 17));
    QCOMPARE(findByName<QLabel>(&form, "DateLBL")->font().pointSizeF(), 14.0);
    // The lamps hang in an arc that mirrors itself: the left edges of lamp i and lamp 9 - i add up
    // to 272, as in 8 + 264 and 112 + 160, and the two in the middle hang lowest.
    const QList<QPoint> places{{8, 96},    {16, 120},  {32, 144},  {64, 168},  {112, 184},
                               {160, 184}, {208, 168}, {240, 144}, {256, 120}, {264, 96}};
    for (int i = 0; i < 10; ++i)
        QCOMPARE(ClockFormTestAccess{form}.lamps()[i]->geometry(), QRect(places[i], QSize(17, 17)));
    QCOMPARE(f.stored("Size"), QStringLiteral("0"));
    QVERIFY(findByName<QAction>(&form, "mnuMinSize")->isVisible());
    QVERIFY(!findByName<QAction>(&form, "mnuNormalSize")->isVisible());
}

void TestClockForm::menuBarShowsEveryItem_data()
{
    QTest::addColumn<bool>("mini");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QSize>("belowTheBar"); // the window's area under the menu bar

    // In both layouts the area is the outer size less 8 across and 46 down: 298 x 255 gives 290 x
    // 209, and 149 x 174 gives 141 x 128. A second menu row must therefore make the window taller
    // and not take room from the clock face.
    QTest::newRow("normal: one row") << false << 1 << QSize(290, 209);
    QTest::newRow("mini: wraps to a second row") << true << 2 << QSize(141, 128);
}

void TestClockForm::menuBarShowsEveryItem()
{
    QFETCH(bool, mini);
    QFETCH(int, rows);
    QFETCH(QSize, belowTheBar);

    ClockFixture f;
    fill(f.temp, {QStringLiteral("Winpos=2")});
    ClockForm &form = f.load();
    if (mini)
        findByName<QAction>(&form, "mnuMinSize")->trigger();
    // The menu bar's items get their final places when the window is shown and laid out, so their
    // geometry is read only after that.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QMenuBar *bar = form.menuBar();

    // Every item inside the bar, none behind an overflow button.
    QTRY_COMPARE(form.centralWidget()->size(), belowTheBar);
    // Items in one row share a top edge, so the number of different tops is the number of rows.
    QSet<int> tops;
    for (QAction *item :
         {findByName<QMenu>(&form, "mnuTime")->menuAction(),
          findByName<QMenu>(&form, "mnuSET")->menuAction(), findByName<QAction>(&form, "mnuVER")}) {
        const QRect place = bar->actionGeometry(item);
        QVERIFY2(!place.isEmpty() && bar->rect().contains(place), qPrintable(item->text()));
        // Asking back from the middle of the item's rectangle shows that a click there reaches
        // this item and no other.
        QCOMPARE(bar->actionAt(place.center()), item);
        tops << place.top();
    }
    QCOMPARE(tops.size(), rows);
    // Qt's own name for the button that collects items without room. It need not exist, and when
    // it does it must be hidden.
    if (auto *overflow = bar->findChild<QWidget *>(QStringLiteral("qt_menubar_ext_button")))
        QVERIFY(overflow->isHidden());
    // The window is its outer size below the bar, whatever the bar's height.
    QCOMPARE(form.centralWidget()->geometry().top(), bar->geometry().bottom() + 1);
    QCOMPARE(form.height(), bar->height() + belowTheBar.height());
}

void TestClockForm::tickTexts_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("date");
    QTest::newRow("morning") << QStringLiteral("09:05:07") << QStringLiteral("03-20-1998");
    QTest::newRow("evening") << QStringLiteral("21:05:07") << QStringLiteral("03-20-1998");
    QTest::newRow("new year") << QStringLiteral("00:00:00") << QStringLiteral("01-01-2027");
}

void TestClockForm::tickTexts()
{
    QFETCH(QString, time);
    QFETCH(QString, date);
    ClockFixture f;
    ClockForm &form = f.load();
    // The texts come from the fixture's clock, and the labels must show them unchanged, with
    // leading zeros and the 24-hour form.
    f.time.set(time, date);
    ClockFormTestAccess{form}.TIMETimerTimer();
    QCOMPARE(findByName<QLabel>(&form, "TimeLBL")->text(), time);
    QCOMPARE(findByName<QLabel>(&form, "DateLBL")->text(), date);
}

void TestClockForm::pendulumSwings()
{
    ClockFixture f;
    ClockForm &form = f.load();
    // Each end lamp is lit for two ticks in a row, 9 then 9 and 0 then 0 over the wrap, so a full
    // swing takes 20 ticks. The 42 ticks below cover two swings and the first two ticks of a
    // third, which light 0 and 1 again.
    const QList<int> swing{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    for (int tick = 0; tick < 42; ++tick) {
        ClockFormTestAccess{form}.PendulumTimerTimer();
        QCOMPARE(f.litLamp(), swing[tick % 20]);
    }
}

void TestClockForm::pendulumKeepsItsStepAcrossSpeedChanges()
{
    ClockFixture f;
    ClockForm &form = f.load();
    // Five ticks light lamps 0 to 4, so the tick after the speed change must light 5. A swing that
    // started over with the new interval would light 0.
    for (int i = 0; i < 5; ++i)
        ClockFormTestAccess{form}.PendulumTimerTimer();
    findByName<QTimer>(&form, "PendulumTimer")->setInterval(500);
    ClockFormTestAccess{form}.PendulumTimerTimer();
    QCOMPARE(f.litLamp(), 5);
    QCOMPARE(findByName<QTimer>(&form, "PendulumTimer")->interval(), 500);

    // Minimized, the swing goes on unseen; restored, one lamp is lit.
    form.showMinimized();
    // This seventh tick moves the swing on to lamp 6 while nothing can be seen of it; showNormal()
    // alone has to bring that lamp up, without another tick.
    ClockFormTestAccess{form}.PendulumTimerTimer();
    form.showNormal();
    QCOMPARE(f.litLamp(), 6);
}

void TestClockForm::endings_data()
{
    QTest::addColumn<QStringList>("store");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QPoint>("moveTo");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("left");

    // The stored place is 0, 0 so that the expected values can only come from saving at the end:
    // 100 x 15 = 1500 from the top and -20 x 15 = -300 from the left.
    const QStringList on{"SetPosition=1", "SetPositionTop=0", "SetPositionLeft=0"};
    QTest::newRow("exit, memory on") << on << "exit" << QPoint(-20, 100) << "1500"
                                     << "-300";
    QTest::newRow("close, memory on") << on << "close" << QPoint(-20, 100) << "1500"
                                      << "-300";
    QTest::newRow("exit, memory off")
        << QStringList{"SetPosition=0"} << "exit" << QPoint(30, 40) << "<absent>"
        << "<absent>";
    QTest::newRow("close, memory off") << QStringList{} << "close" << QPoint(30, 40) << "<absent>"
                                       << "<absent>";
    // Only 1 counts as memory on; with 2 the end stores no place, just as with 0.
    QTest::newRow("close, memory 2")
        << QStringList{"SetPosition=2"} << "close" << QPoint(30, 40) << "<absent>"
        << "<absent>";
    // A null point means that the window is not moved. -300 is read as pixel -20 and must be
    // written back as -300, so that repeated runs do not shift the window.
    QTest::newRow("-300 round trip")
        << QStringList{"SetPosition=1", "SetPositionTop=1500", "SetPositionLeft=-300"} << "close"
        << QPoint() << "1500"
        << "-300";
    // 45000 does not fit a signed 16-bit number, which ends at 32767. It is pixel 3000, which lies
    // on the large second screen, so the place is kept.
    QTest::newRow("beyond 16 bits")
        << QStringList{"SetPosition=1", "SetPositionTop=1500", "SetPositionLeft=45000"} << "exit"
        << QPoint() << "1500"
        << "45000";
}

void TestClockForm::endings()
{
    QFETCH(QStringList, store);
    QFETCH(QString, how);
    QFETCH(QPoint, moveTo);
    QFETCH(QString, top);
    QFETCH(QString, left);

    ClockFixture f;
    fill(f.temp, store);
    ClockForm &form = f.load();
    // A null point stands for no move, so a row cannot ask for a move to exactly 0, 0.
    if (!moveTo.isNull())
        form.move(moveTo);
    if (how == QLatin1String("exit")) {
        findByName<QAction>(&form, "mnuEXIT")->trigger();
        QCOMPARE(f.ended, 1);
    } else {
        QVERIFY(form.close());
    }
    QCOMPARE(f.stored("SetPositionTop"), top);
    QCOMPARE(f.stored("SetPositionLeft"), left);

    if (how == QLatin1String("exit")) {
        // The exit ends the program at once: no closing step saves again.
        f.temp.store.deleteSection(QLatin1StringView("Zantor"));
        // The section was just deleted, so if closing saved the place once more, the key would be
        // back in the store.
        form.close();
        QCOMPARE(f.stored("SetPositionTop"), QStringLiteral("<absent>"));
    }
}

void TestClockForm::alwaysOnTop_data()
{
    QTest::addColumn<QStringList>("store");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("call");

    QTest::newRow("off to on") << QStringList{"Winpos=0"} << "1" << true << "topmost";
    QTest::newRow("absent to on") << QStringList{} << "1" << true << "topmost";
    QTest::newRow("on to off") << QStringList{"Winpos=1"} << "0" << false << "notopmost";
    // A 5 is neither on nor off, so the command has nothing to turn over: it writes nothing, makes
    // no call and leaves the item as it was.
    QTest::newRow("5 stays 5") << QStringList{"Winpos=5"} << "5" << false << "";
}

void TestClockForm::alwaysOnTop()
{
    QFETCH(QStringList, store);
    QFETCH(QString, written);
    QFETCH(bool, checked);
    QFETCH(QString, call);

    ClockFixture f;
    ClockForm &form = f.load();
    // The command goes by the store, not by what start-up saw.
    fill(f.temp, store);
    // Start-up has already recorded a call of its own; dropping it leaves only what the command
    // does.
    f.windows.calls.clear();
    findByName<QAction>(&form, "mnuTOP")->trigger(); // as the menu does it
    QCOMPARE(f.stored("Winpos"), store.isEmpty() ? QStringLiteral("1") : written);
    QCOMPARE(findByName<QAction>(&form, "mnuTOP")->isChecked(), checked);
    QCOMPARE(f.windows.calls, call.isEmpty() ? QStringList{} : QStringList{call});
    if (!call.isEmpty())
        QCOMPARE(WindowGeometry::outerSize(&form), QSize(297, 255));
}

void TestClockForm::positionMemorySwitchedOn()
{
    ClockFixture f;
    ClockForm &form = f.load();
    form.move(200, 100); // 3000, 1500 twips
    // Switching memory on stores the present place along with the flag, so the place is there even
    // though this run's end will not save one.
    findByName<QAction>(&form, "mnuPosition")->trigger();
    QVERIFY(findByName<QAction>(&form, "mnuPosition")->isChecked());
    QCOMPARE(f.stored("SetPosition"), QStringLiteral("1"));
    QCOMPARE(f.stored("SetPositionTop"), QStringLiteral("1500"));
    QCOMPARE(f.stored("SetPositionLeft"), QStringLiteral("3000"));

    // This run started without memory, so its end writes nothing more.
    form.move(500, 500);
    findByName<QAction>(&form, "mnuEXIT")->trigger();
    QCOMPARE(f.stored("SetPositionTop"), QStringLiteral("1500"));
    QCOMPARE(f.stored("SetPositionLeft"), QStringLiteral("3000"));

    // The next run opens there.
    ClockFixture next;
    // This fixture has a store of its own, so the values that the first run left are put in by
    // hand.
    fill(next.temp, {"SetPosition=1", "SetPositionTop=1500", "SetPositionLeft=3000"});
    QCOMPARE(next.load().pos(), QPoint(200, 100));
}

void TestClockForm::positionMemorySwitchedOff()
{
    ClockFixture f;
    fill(f.temp, {"SetPosition=1", "SetPositionTop=1500", "SetPositionLeft=3000"});
    ClockForm &form = f.load();
    findByName<QAction>(&form, "mnuPosition")->trigger();
    QVERIFY(!findByName<QAction>(&form, "mnuPosition")->isChecked());
    QCOMPARE(f.stored("SetPosition"), QStringLiteral("0"));
    QCOMPARE(f.stored("SetPositionTop"), QStringLiteral("1500"));

    // Started with memory on, this run still saves once at its end.
    form.move(30, 60);
    QVERIFY(form.close());
    QCOMPARE(f.stored("SetPositionTop"), QStringLiteral("900"));
    QCOMPARE(f.stored("SetPositionLeft"), QStringLiteral("450"));

    // A stored 5 makes the command do nothing.
    fill(f.temp, {"SetPosition=5"});
    // The form is closed but still exists, so its command can be triggered once more.
    findByName<QAction>(&form, "mnuPosition")->trigger();
    QCOMPARE(f.stored("SetPosition"), QStringLiteral("5"));
    QVERIFY(!findByName<QAction>(&form, "mnuPosition")->isChecked());
}

void TestClockForm::rememberedPlaces_data()
{
    // Two screens side by side: 1920 x 1080 at 0, 0 and 3840 x 2160 at 1920, 0.
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QPoint>("place");

    QTest::newRow("on the main screen") << "1500"
                                        << "3000" << QPoint(200, 100);
    // 60000 / 15 = 4000, which lies on the second screen, as that one covers 1920 to 5759 across.
    QTest::newRow("on the large screen, past 16 bits") << "1500"
                                                       << "60000" << QPoint(4000, 100);
    // Pixel -20 is off the screen, but most of the window still shows, so the place is used as
    // stored.
    QTest::newRow("partly off the left edge") << "1500"
                                              << "-300" << QPoint(-20, 100);
    QTest::newRow("right of every screen") << "1500"
                                           << "100000" << OnPrimary;
    // 18000 / 15 = 1200 is below the main screen's 1080 rows but within the height of the second
    // screen. At 200 from the left no screen is there, so a check against one rectangle around
    // both screens would wrongly accept it.
    QTest::newRow("below the main screen only") << "18000"
                                                << "3000" << OnPrimary;
    QTest::newRow("far above") << "-30000"
                               << "3000" << OnPrimary;
}

void TestClockForm::rememberedPlaces()
{
    QFETCH(QString, top);
    QFETCH(QString, left);
    QFETCH(QPoint, place);

    ClockFixture f;
    fill(f.temp, {QStringLiteral("SetPosition=1"), QStringLiteral("SetPositionTop=") + top,
                  QStringLiteral("SetPositionLeft=") + left});
    ClockForm &form = f.load();
    if (place == OnPrimary)
        place = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
    QCOMPARE(form.pos(), place);
    QVERIFY(form.close());
    // Closing saves the place the window really has. Where the stored place was off every screen,
    // the corner of the primary screen now replaces it in the store.
    QCOMPARE(f.stored("SetPositionTop"), QString::number(place.y() * 15));
    QCOMPARE(f.stored("SetPositionLeft"), QString::number(place.x() * 15));
}

void TestClockForm::alwaysOnTopKeepsTheMiniLayout()
{
    ClockFixture f;
    ClockForm &form = f.load();
    findByName<QAction>(&form, "mnuMinSize")->trigger();
    const QRect miniTime = findByName<QLabel>(&form, "TimeLBL")->geometry();
    findByName<QAction>(&form, "mnuTOP")->trigger();
    // While the clock runs, the switch gives the window the normal outer size and leaves the
    // labels in their mini places. Start-up differs: with both stored, the window ends up at the
    // mini size.
    QCOMPARE(WindowGeometry::outerSize(&form), QSize(297, 255));
    QCOMPARE(findByName<QLabel>(&form, "TimeLBL")->geometry(), miniTime);
    QVERIFY(findByName<QAction>(&form, "mnuNormalSize")->isVisible());
    QCOMPARE(f.stored("Size"), QStringLiteral("1"));
}

void TestClockForm::minimizedDisplay()
{
    ClockFixture f;
    ClockForm &form = f.load();
    form.showMinimized();
    QCOMPARE(findByName<QTimer>(&form, "MICONT")->interval(), 100);
    QVERIFY(findByName<QTimer>(&form, "MICONT")->isActive());
    QCOMPARE(findByName<QTimer>(&form, "IconCapTimer")->interval(), 300);
    QVERIFY(findByName<QTimer>(&form, "IconCapTimer")->isActive());

    f.time.set(QStringLiteral("09:05:07"), QStringLiteral("03-20-1998"));
    ClockFormTestAccess{form}.IconCapTimerTimer();
    QCOMPARE(form.windowTitle(), QStringLiteral("03-20-1998 09:05:07"));
    ClockFormTestAccess{form}.TIMETimerTimer(); // still minimized: the caption stays
    QCOMPARE(form.windowTitle(), QStringLiteral("03-20-1998 09:05:07"));

    QList<int> frames;
    // The icon runs through frames 0 to 10 and back without repeating the end frames, unlike the
    // pendulum's lamps. A round is 20 steps, so the 23 steps here end on frame 2 of the second
    // round.
    for (int i = 0; i < 23; ++i) {
        ClockFormTestAccess{form}.MICONTTimer();
        frames << frameShown(form.windowIcon());
    }
    QCOMPARE(frames,
             (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2}));

    form.showNormal();
    QVERIFY(!findByName<QTimer>(&form, "MICONT")->isActive());
    QVERIFY(!findByName<QTimer>(&form, "IconCapTimer")->isActive());
    // Restoring stops the two timers, but the normal caption and icon are checked only after the
    // next clock tick, which is the step that puts them back.
    ClockFormTestAccess{form}.TIMETimerTimer();
    QCOMPARE(form.windowTitle(), QStringLiteral("Ｖｅｌｍｏｒａ"));
    QCOMPARE(frameShown(form.windowIcon()), -1);

    // The next minimizing goes on where the icon stopped.
    form.showMinimized();
    ClockFormTestAccess{form}.MICONTTimer();
    // Frame 3 follows the 2 on which the 23 steps ended, so neither restoring nor minimizing
    // resets the frame counter.
    QCOMPARE(frameShown(form.windowIcon()), 3);
}

void TestClockForm::restoredBeforeTheFirstCaptionTick()
{
    ClockFixture f;
    ClockForm &form = f.load();
    form.showMinimized();
    ClockFormTestAccess{form}.MICONTTimer();
    ClockFormTestAccess{form}.MICONTTimer();
    form.showNormal();
    ClockFormTestAccess{form}.TIMETimerTimer();
    // The caption never changed, so the tick leaves the last frame showing.
    QCOMPARE(form.windowTitle(), QStringLiteral("Ｖｅｌｍｏｒａ"));
    // The tick takes a changed caption as the sign that there is something to restore. Two icon
    // steps showed frames 0 and 1 and the caption handler never ran, so frame 1 stays, where
    // minimizedDisplay() gets the normal icon back.
    QCOMPARE(frameShown(form.windowIcon()), 1);
}

void TestClockForm::tickOnTheWholeSecond()
{
    // Started 250 ms into a second: the first whole-second tick is armed
    // for a millisecond after the next second.
    ClockFixture f;
    f.time.setMillisecond(250);
    ClockForm &form = f.load();
    // 1000 - 250 = 750 ms are left of the second, and one more makes 751, so that the tick does
    // not come just before the second changes.
    QCOMPARE(findByName<WholeSecondTimer>(&form, "SecondTimer")->findChild<QTimer *>()->interval(),
             751);

    // It is the whole tick: time, date, and the restore step.
    form.showMinimized();
    ClockFormTestAccess{form}.IconCapTimerTimer();
    f.time.set(QStringLiteral("23:59:59"), QStringLiteral("12-31-1999"));
    ClockFormTestAccess{form}.SecondTimerTimer();
    QCOMPARE(findByName<QLabel>(&form, "TimeLBL")->text(), QStringLiteral("23:59:59"));
    QCOMPARE(findByName<QLabel>(&form, "DateLBL")->text(), QStringLiteral("12-31-1999"));
    // While minimized, the caption changes on the second as well.
    QCOMPARE(form.windowTitle(), QStringLiteral("12-31-1999 23:59:59"));
    f.time.set(QStringLiteral("00:00:00"), QStringLiteral("01-01-2000"));
    ClockFormTestAccess{form}.SecondTimerTimer();
    QCOMPARE(form.windowTitle(), QStringLiteral("01-01-2000 00:00:00"));

    form.showNormal();
    ClockFormTestAccess{form}.SecondTimerTimer();
    QCOMPARE(form.windowTitle(), QStringLiteral("Ｖｅｌｍｏｒａ"));
    // A further tick in the normal state must update the label alone; the date and time must not
    // get into the caption again.
    f.time.set(QStringLiteral("00:00:01"), QStringLiteral("01-01-2000"));
    ClockFormTestAccess{form}.SecondTimerTimer();
    QCOMPARE(form.windowTitle(), QStringLiteral("Ｖｅｌｍｏｒａ"));
    QCOMPARE(findByName<QLabel>(&form, "TimeLBL")->text(), QStringLiteral("00:00:01"));
}

void TestClockForm::settingsPrograms_data()
{
    QTest::addColumn<bool>("starts");
    QTest::addColumn<bool>("region");
    QTest::newRow("region opens") << true << true;
    QTest::newRow("date and time opens") << true << false;
    QTest::newRow("no region program") << false << true;
    QTest::newRow("no date and time program") << false << false;
}

void TestClockForm::settingsPrograms()
{
    QFETCH(bool, starts);
    QFETCH(bool, region);
    ClockFixture f;
    ClockForm &form = f.load();
    // Makes the fixture's window system report that the program did not start. The attempt is
    // recorded either way, so the expected call is the same in all four rows and only the message
    // differs.
    f.windows.settingsProgramsStart = starts;
    f.windows.calls.clear();
    (region ? findByName<QAction>(&form, "ControlPanel_Chiiki")
            : findByName<QAction>(&form, "ControlPanel_Date_Time"))
        ->trigger();
    QCOMPARE(f.windows.calls,
             QStringList{region ? QStringLiteral("regional") : QStringLiteral("datetime")});
    QCOMPARE(f.messages.shown.size(), starts ? 0 : 1);
    if (!starts)
        QVERIFY(f.messages.shown[0].contains(region ? QStringLiteral("地域")
                                                    : QStringLiteral("日付と時刻")));
}

void TestClockForm::speedDialogIsOneWindowAndClosesWithTheClock()
{
    ClockFixture f;
    ClockForm &form = f.load();
    findByName<QAction>(&form, "mnuLedSpdSet")->trigger();
    // A QPointer turns null when the dialog is deleted, so the last check can be made whether
    // closing the clock destroys the dialog or only hides it.
    QPointer<SetLedSpd> dialog = findWindow<SetLedSpd>("SetLedSpd");
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    findByName<QAction>(&form, "mnuLedSpdSet")->trigger();
    // Choosing the command again must lead to the same object, not to a new dialog.
    QCOMPARE(findWindow<SetLedSpd>("SetLedSpd"), dialog.data());

    QVERIFY(form.close());
    QVERIFY(!dialog || !dialog->isVisible());
}

int main(int argc, char *argv[])
{
    // Offscreen screens of our own: a main screen and a large one beside it.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" CLOCK_TEST_SCREENS);
    QApplication app(argc, argv);
    TestClockForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clockform.moc"
