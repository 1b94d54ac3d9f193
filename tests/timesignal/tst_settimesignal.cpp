/*
 * Drives the time-signal dialog through its real widgets, against a settings store in a temporary
 * folder and a sound player that only records. Tests build an Open, find the controls by object
 * name, click or type, and then compare the controls' state, the recorded calls or the stored
 * values. A slot with a _data partner runs once for each row that the partner adds. Opening the
 * dialog can itself record a stop, so tests that look at later sounds clear the recorded calls
 * first. The last test goes through the clock's menu instead and works on the modal dialog from a
 * queued callback.
 */
#include "dialogs/SetTimeSignal.h"
#include "settings/RegularFile.h"
#include "tests/support/ClockFixture.h"
#include "tests/support/FakeSoundPlayer.h"
#include "tests/support/FindByName.h"
#include "tests/support/TempStore.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

// The time-signal dialog: what it shows for a stored choice, how the
// options switch it, what OK and Cancel write, and the browse button.
class SetTimeSignalTest : public QObject {
    Q_OBJECT

    struct Open {
        // The dialog goes on using the store and the player after it is built, so both are
        // declared before it: members are destroyed in reverse order, which ends the dialog first.
        TempStore temp;
        FakeSoundPlayer sound;
        std::unique_ptr<SetTimeSignal> dialog;

        // The pairs have to be in the store before the dialog is built, because it loads its state
        // in its constructor. Without pairs nothing is written and the dialog meets an empty
        // store.
        explicit Open(std::initializer_list<std::pair<QString, QString>> stored = {})
        {
            if (stored.size() > 0)
                temp.put("Zantor", stored);
            dialog = std::make_unique<SetTimeSignal>(temp.store, sound);
        }
        // Which controls are enabled, "B" beep test, "W" wave test, "R" browse.
        QString enabled() const
        {
            // The letters are appended in a fixed order, so each state has one spelling: with wave
            // selected it is "WR", never "RW".
            QString s;
            if (findByName<QPushButton>(dialog.get(), "cmdBeepTest")->isEnabled())
                s += u'B';
            if (findByName<QPushButton>(dialog.get(), "cmdWaveTest")->isEnabled())
                s += u'W';
            if (findByName<QPushButton>(dialog.get(), "cmdReferTo")->isEnabled())
                s += u'R';
            return s;
        }
        // The option that is checked, as the word the data tables use; "none" means that no button
        // is, as with a stored mode of 5.
        QString selected() const
        {
            if (findByName<QRadioButton>(dialog.get(), "OptTSigNo")->isChecked())
                return QStringLiteral("no");
            if (findByName<QRadioButton>(dialog.get(), "OptTSigBeep")->isChecked())
                return QStringLiteral("beep");
            if (findByName<QRadioButton>(dialog.get(), "OptTSigWave")->isChecked())
                return QStringLiteral("wave");
            return QStringLiteral("none");
        }
        // Base is the palette role a line edit fills its background with. It is read from the
        // box's own palette, so it includes what the dialog set there.
        QColor boxColour() const
        {
            return findByName<QLineEdit>(dialog.get(), "txtWaveFile")
                ->palette()
                .color(QPalette::Base);
        }
    };

private slots:
    void layout();
    void load_data();
    void load();
    void switchingOptions();
    void ok_data();
    void ok();
    void okWithoutOptionWritesNothing();
    void waveThenBeepKeepsTheStoredFile();
    void okThatCannotSaveKeepsModeAndFileTogether();
    void cancelWritesNothingAndStops();
    void closedByTheWindowManagerActsLikeCancel();
    void keyboard_data();
    void keyboard();
    void testButtons();
    void boxStaysReadableOnADarkScheme();
    void browse_data();
    void browse();
    void opensFromTheClockMenu();
};

void SetTimeSignalTest::layout()
{
    // Mode 5 selects no option, so no option's handler has touched the controls. With mode 2 the
    // file box would carry a tool tip, and the empty one expected below would not match.
    Open open({{"SoundMode", "5"}});
    SetTimeSignal &d = *open.dialog;
    QCOMPARE(d.windowTitle(), QStringLiteral("時報設定"));
    QCOMPARE(d.size(), QSize(249, 161));
    // These flags are only a request to the window manager;
    // closedByTheWindowManagerActsLikeCancel() covers a close that comes all the same.
    QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(d.windowFlags() & Qt::WindowSystemMenuHint));
    QVERIFY(!(d.windowFlags() & Qt::WindowMinMaxButtonsHint));

    struct Expected {
        QWidget *w;
        QString text;
        QRect place;
        QString tip;
    };
    // The entries stand in tab order, because the loop below expects each control to lead to the
    // next entry. A new control has to be inserted at its place in that order, not just appended.
    // The rectangles are x, y, width and height.
    const QList<Expected> controls{
        {findByName<QLineEdit>(&d, "txtWaveFile"), "", {8, 80, 233, 18}, ""},
        {findByName<QRadioButton>(&d, "OptTSigNo"),
         "時報をならさない",
         {8, 8, 113, 17},
         "時報をならさないようにします"},
        {findByName<QRadioButton>(&d, "OptTSigBeep"),
         "時報にビープ音をならす",
         {8, 32, 145, 17},
         "ビープ音にて時報をならします"},
        {findByName<QRadioButton>(&d, "OptTSigWave"),
         "時報にWAVEファイルをならす",
         {8, 56, 177, 17},
         "WAVEファイルにて時報をならします"},
        {findByName<QPushButton>(&d, "cmdBeepTest"),
         "テスト",
         {192, 32, 49, 17},
         "ビープ音の再生テストをします"},
        {findByName<QPushButton>(&d, "cmdWaveTest"),
         "テスト",
         {192, 56, 49, 17},
         "WAVEの再生テストをします"},
        {findByName<QPushButton>(&d, "cmdReferTo"), "参照", {192, 104, 49, 17}, ""},
        {findByName<QPushButton>(&d, "cmdOK"),
         "OK",
         {8, 128, 113, 25},
         "上記の設定を有効にしこのウインドウを閉じます"},
        {findByName<QPushButton>(&d, "cmdCancel"),
         "キャンセル",
         {128, 128, 113, 25},
         "設定をせずにこのウインドウを閉じます"},
    };
    for (int i = 0; i < controls.size(); ++i) {
        const Expected &e = controls[i];
        QCOMPARE(e.w->geometry(), e.place);
        QCOMPARE(e.w->toolTip(), e.tip);
        // Radio buttons and push buttons are both QAbstractButtons. For the line edit the cast
        // gives null, and its text in the table is not compared.
        if (auto *b = qobject_cast<QAbstractButton *>(e.w))
            QCOMPARE(b->text(), e.text);
        // Tab order: each control leads to the next.
        if (i + 1 < controls.size())
            QCOMPARE(e.w->nextInFocusChain(), controls[i + 1].w);
    }
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter in the file
    // box would then press one of them. The "presses nothing" rows of keyboard() depend on both
    // properties being off.
    for (QPushButton *b : d.findChildren<QPushButton *>()) {
        QVERIFY(!b->isDefault());
        QVERIFY(!b->autoDefault());
    }
}

void SetTimeSignalTest::load_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<bool>("readOnly");
    // A role rather than a colour, so that a row holds under whatever palette the test runs with.
    QTest::addColumn<QPalette::ColorRole>("colour");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<int>("stops");

    const QString tip = QStringLiteral("再生するサウンドファイル名を指定してください");
    QTest::newRow("0") << "0"
                       << "no"
                       << "" << true << QPalette::Button << "" << 1;
    QTest::newRow("1") << "1"
                       << "beep"
                       << "B" << true << QPalette::Button << "" << 1;
    // Wave opens the box for typing, and enables its own test and the browse button in place of
    // the beep test.
    QTest::newRow("2") << "2"
                       << "wave"
                       << "WR" << false << QPalette::HighlightedText << tip << 1;
    // No option: the controls stay as laid out, and no sound is stopped.
    QTest::newRow("5") << "5"
                       << "none"
                       << "BWR" << false << QPalette::Base << "" << 0;
    // Text that is no number loads like mode 0: the row expects the same as "0".
    QTest::newRow("not a number") << "x"
                                  << "no"
                                  << "" << true << QPalette::Button << "" << 1;
}

void SetTimeSignalTest::load()
{
    QFETCH(QString, mode);
    QFETCH(QString, selected);
    QFETCH(QString, enabled);
    QFETCH(bool, readOnly);
    QFETCH(QPalette::ColorRole, colour);
    QFETCH(QString, tip);
    // The number of "stop" entries expected from opening: 1 builds a list of one, 0 an empty list.
    QFETCH(int, stops);

    Open open({{"SoundMode", mode}, {"WaveFile", "/home/u/Sounds/chime.wav"}});
    QCOMPARE(open.selected(), selected);
    QCOMPARE(open.enabled(), enabled);
    QCOMPARE(findByName<QLineEdit>(open.dialog.get(), "txtWaveFile")->isReadOnly(), readOnly);
    // The role is looked up in the dialog's palette, not the box's, because the box's Base is what
    // gets replaced: in mode 0 it holds the dialog's Button colour.
    QCOMPARE(open.boxColour(), open.dialog->palette().color(colour));
    QCOMPARE(findByName<QLineEdit>(open.dialog.get(), "txtWaveFile")->toolTip(), tip);
    // The stored path is shown whatever the mode.
    QCOMPARE(findByName<QLineEdit>(open.dialog.get(), "txtWaveFile")->text(),
             QStringLiteral("/home/u/Sounds/chime.wav"));
    // Opening stops a sound that is playing, through the option's handler.
    QCOMPARE(open.sound.calls, QStringList(stops, QStringLiteral("stop")));
}

void SetTimeSignalTest::switchingOptions()
{
    Open open; // a fresh store: mode 0
    SetTimeSignal &d = *open.dialog;
    QCOMPARE(open.selected(), QStringLiteral("no"));
    // Drops the stop recorded while the dialog loaded, so that the three expected further down
    // belong to the three clicks.
    open.sound.calls.clear();

    findByName<QRadioButton>(&d, "OptTSigWave")->click();
    QCOMPARE(open.selected(), QStringLiteral("wave"));
    QCOMPARE(open.enabled(), QStringLiteral("WR"));
    QVERIFY(!findByName<QLineEdit>(&d, "txtWaveFile")->isReadOnly());
    QCOMPARE(open.boxColour(), d.palette().color(QPalette::HighlightedText));

    findByName<QRadioButton>(&d, "OptTSigBeep")->click();
    QCOMPARE(open.selected(), QStringLiteral("beep"));
    QCOMPARE(open.enabled(), QStringLiteral("B"));
    QVERIFY(findByName<QLineEdit>(&d, "txtWaveFile")->isReadOnly());
    QCOMPARE(open.boxColour(), d.palette().color(QPalette::Button));
    // The tip goes away together with the wave option; it must not stay on a box that can no
    // longer be edited.
    QCOMPARE(findByName<QLineEdit>(&d, "txtWaveFile")->toolTip(), QString());

    findByName<QRadioButton>(&d, "OptTSigNo")->click();
    QCOMPARE(open.enabled(), QString());
    // Each selection stops the sound once; the option being cleared does
    // nothing.
    QCOMPARE(open.sound.calls, QStringList({"stop", "stop", "stop"}));

    // A handler run while its option is not selected changes nothing.
    emit findByName<QRadioButton>(&d, "OptTSigWave")->toggled(false);
    // Had the handler acted on the signal, this would read "WR" and there would be a fourth stop.
    QCOMPARE(open.enabled(), QString());
    QCOMPARE(open.sound.calls.size(), 3);
}

void SetTimeSignalTest::ok_data()
{
    // option is clicked before OK and typed goes into the box for wave only; mode and file are
    // what the store must hold afterwards.
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("file");

    // Without wave, OK leaves the file name alone, so this row and the next expect the /old.wav
    // that ok() stored at the start.
    QTest::newRow("none") << "no"
                          << ""
                          << "0"
                          << "/old.wav";
    QTest::newRow("beep") << "beep"
                          << ""
                          << "1"
                          << "/old.wav";
    QTest::newRow("wave, new path") << "wave"
                                    << "/new chime.wav"
                                    << "2"
                                    << "/new chime.wav";
    // An empty box is saved as an empty value, which get() keeps apart from a missing key: that
    // would read "<absent>".
    QTest::newRow("wave, empty box") << "wave"
                                     << ""
                                     << "2"
                                     << "";
    // The path is neither trimmed nor checked nor converted. The two leading spaces and the
    // backslashes also have to survive being written to the settings file and read back.
    QTest::newRow("wave, no such file, kept as typed") << "wave"
                                                       << "  C:\\nowhere\\x.wav"
                                                       << "2"
                                                       << "  C:\\nowhere\\x.wav";
}

void SetTimeSignalTest::ok()
{
    QFETCH(QString, option);
    QFETCH(QString, typed);
    QFETCH(QString, mode);
    QFETCH(QString, file);

    // Mode 1 is the starting point, so the beep row clicks an option that is already checked and
    // must end with the stored values unchanged, while the other rows have to change the mode.
    Open open({{"SoundMode", "1"}, {"WaveFile", "/old.wav"}});
    SetTimeSignal &d = *open.dialog;
    // Shown so that the visibility check after OK means something: a dialog that was never shown
    // would be invisible anyway.
    d.show();
    if (option == QLatin1String("no"))
        findByName<QRadioButton>(&d, "OptTSigNo")->click();
    else if (option == QLatin1String("beep"))
        findByName<QRadioButton>(&d, "OptTSigBeep")->click();
    else
        findByName<QRadioButton>(&d, "OptTSigWave")->click();
    // In the other rows the box keeps the /old.wav it was loaded with.
    if (option == QLatin1String("wave"))
        findByName<QLineEdit>(&d, "txtWaveFile")->setText(typed);
    // What the clicks recorded differs from row to row; from here on the one stop that OK makes is
    // expected in all of them.
    open.sound.calls.clear();

    findByName<QPushButton>(&d, "cmdOK")->click();
    QCOMPARE(open.temp.get("Zantor", "SoundMode"), mode);
    QCOMPARE(open.temp.get("Zantor", "WaveFile"), file);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(!d.isVisible());
    QCOMPARE(open.sound.calls, QStringList{"stop"});
}

void SetTimeSignalTest::okWithoutOptionWritesNothing()
{
    // No option is checked when OK is pressed. The dialog still closes as accepted, but the 5
    // stays as it was, and the typed path is not saved: WaveFile was never stored and still reads
    // "<absent>".
    Open open({{"SoundMode", "5"}});
    findByName<QLineEdit>(open.dialog.get(), "txtWaveFile")->setText(QStringLiteral("/typed.wav"));
    findByName<QPushButton>(open.dialog.get(), "cmdOK")->click();
    QCOMPARE(open.temp.get("Zantor", "SoundMode"), QStringLiteral("5"));
    QCOMPARE(open.temp.get("Zantor", "WaveFile"), QStringLiteral("<absent>"));
    QCOMPARE(open.dialog->result(), int(QDialog::Accepted));
}

void SetTimeSignalTest::waveThenBeepKeepsTheStoredFile()
{
    Open open({{"SoundMode", "2"}, {"WaveFile", "/old.wav"}});
    SetTimeSignal &d = *open.dialog;
    // Mode 2 has already selected wave, so this click toggles nothing.
    findByName<QRadioButton>(&d, "OptTSigWave")->click();
    findByName<QLineEdit>(&d, "txtWaveFile")->setText(QStringLiteral("/new.wav"));
    // The path typed for wave is still unsaved when beep takes over. OK then writes mode 1 and
    // leaves that text out, so wave chosen another time starts from /old.wav again.
    findByName<QRadioButton>(&d, "OptTSigBeep")->click();
    findByName<QPushButton>(&d, "cmdOK")->click();
    QCOMPARE(open.temp.get("Zantor", "SoundMode"), QStringLiteral("1"));
    QCOMPARE(open.temp.get("Zantor", "WaveFile"), QStringLiteral("/old.wav"));
}

// The mode and the file are one choice: when the store cannot take the
// file's name (here: it would grow past its limit of 1 MiB), the mode stays
// beside the name it belongs to.
void SetTimeSignalTest::okThatCannotSaveKeepsModeAndFileTogether()
{
    // Supplies the store and the player. Its own dialog was loaded before the file below was
    // written, so a second one is built afterwards to read the full file.
    Open open;
    // The last line is an open comment: the filler that follows takes up space without adding a
    // key.
    QByteArray full = "[Zantor]\nSoundMode=1\nWaveFile=/old.wav\n;";
    // Brings the file to exactly the limit: 40 bytes stand above, 1048535 fillers and the newline
    // make 1048576. The name typed below is 18 characters long instead of 8, so the file would
    // need at least 10 bytes more.
    full += QByteArray(RegularFile::MaxBytes - full.size() - 1, 'x') + '\n';
    {
        // The block closes the file, which flushes it, before the dialog and the store read it.
        QFile f(open.temp.file());
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(full), qint64(full.size()));
    }
    SetTimeSignal d(open.temp.store, open.sound);
    findByName<QRadioButton>(&d, "OptTSigWave")->click();
    findByName<QLineEdit>(&d, "txtWaveFile")->setText(QStringLiteral("/a longer name.wav"));
    findByName<QPushButton>(&d, "cmdOK")->click();
    // Going from 1 to 2 does not change the file's length, so the mode by itself would still fit.
    // It has to stay at 1 because the name could not be saved.
    QCOMPARE(open.temp.get("Zantor", "SoundMode"), QStringLiteral("1"));
    QCOMPARE(open.temp.get("Zantor", "WaveFile"), QStringLiteral("/old.wav"));
    // The refused save must leave the file as it was, byte for byte, filler included.
    QVERIFY(open.temp.bytes() == full);
}

void SetTimeSignalTest::cancelWritesNothingAndStops()
{
    Open open({{"SoundMode", "2"}, {"WaveFile", "/old.wav"}});
    SetTimeSignal &d = *open.dialog;
    d.show();
    findByName<QRadioButton>(&d, "OptTSigBeep")->click();
    findByName<QPushButton>(&d, "cmdBeepTest")->click();
    findByName<QRadioButton>(&d, "OptTSigWave")->click();
    findByName<QLineEdit>(&d, "txtWaveFile")->setText(QStringLiteral("/new.wav"));
    findByName<QPushButton>(&d, "cmdWaveTest")->click();
    // The options and both test buttons have recorded calls of their own by now; leaving the
    // dialog must add a single stop.
    open.sound.calls.clear();

    // Escape does not close the dialog: there is no cancel button.
    QTest::keyClick(&d, Qt::Key_Escape);
    // Checked before Cancel is clicked, since Escape would reject an ordinary QDialog and leave it
    // in the same state as Cancel does.
    QVERIFY(d.isVisible());

    findByName<QPushButton>(&d, "cmdCancel")->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(!d.isVisible());
    QCOMPARE(open.sound.calls, QStringList{"stop"});
    QCOMPARE(open.temp.get("Zantor", "SoundMode"), QStringLiteral("2"));
    // The file is the value that would give away a save: the box held /new.wav, while the selected
    // option was back at the stored wave.
    QCOMPARE(open.temp.get("Zantor", "WaveFile"), QStringLiteral("/old.wav"));
}

void SetTimeSignalTest::closedByTheWindowManagerActsLikeCancel()
{
    // Where the window manager still offers a close button or Alt+F4, the
    // dialog closes as with Cancel: nothing saved, the test sound stopped.
    Open open({{"SoundMode", "2"}, {"WaveFile", "/old.wav"}});
    SetTimeSignal &d = *open.dialog;
    d.show();
    findByName<QRadioButton>(&d, "OptTSigBeep")->click();
    findByName<QRadioButton>(&d, "OptTSigWave")->click();
    findByName<QLineEdit>(&d, "txtWaveFile")->setText(QStringLiteral("/long.wav"));
    // Leaves a file playing: the fake player ends one only through finishFile(), which is not
    // called here, so the stop has to come from closing.
    findByName<QPushButton>(&d, "cmdWaveTest")->click();
    open.sound.calls.clear();

    // close() sends the dialog the same kind of close event that a window manager's request
    // arrives as; true means that the dialog accepted it.
    QVERIFY(d.close());
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    // One stop, not two: closing and rejecting must not each stop the sound.
    QCOMPARE(open.sound.calls, QStringList{"stop"});
    QCOMPARE(open.temp.get("Zantor", "SoundMode"), QStringLiteral("2"));
    QCOMPARE(open.temp.get("Zantor", "WaveFile"), QStringLiteral("/old.wav"));
}

void SetTimeSignalTest::keyboard_data()
{
    QTest::addColumn<QString>("mode");      // stored SoundMode
    QTest::addColumn<QString>("start");     // the control that has the focus first
    QTest::addColumn<QString>("keys");      // pressed one after another
    QTest::addColumn<QString>("focus");     // the control that has it then; "" closed
    QTest::addColumn<QString>("selected");  // the option selected then
    QTest::addColumn<QStringList>("sound"); // what sounded meanwhile

    // Expected where the keys neither change the selection nor press a button.
    const QStringList silent;
    // Tab enters the options at the selected one, and leaves them with the
    // next Tab; Shift+Tab comes back to the selected one.
    QTest::newRow("Tab to beep") << "1"
                                 << "txtWaveFile"
                                 << "Tab"
                                 << "OptTSigBeep"
                                 << "beep" << silent;
    QTest::newRow("Tab to wave") << "2"
                                 << "txtWaveFile"
                                 << "Tab"
                                 << "OptTSigWave"
                                 << "wave" << silent;
    // With nothing checked, Tab enters at the first option and must not select it by arriving
    // there.
    QTest::newRow("Tab, none selected") << "5"
                                        << "txtWaveFile"
                                        << "Tab"
                                        << "OptTSigNo"
                                        << "none" << silent;
    // The three options count as one tab stop: the first Tab lands on the checked one, and the
    // second goes past the rest to the beep test.
    QTest::newRow("Tab leaves the options") << "1"
                                            << "txtWaveFile"
                                            << "Tab Tab"
                                            << "cmdBeepTest"
                                            << "beep" << silent;
    QTest::newRow("Shift+Tab back to beep") << "1"
                                            << "cmdBeepTest"
                                            << "Backtab"
                                            << "OptTSigBeep"
                                            << "beep" << silent;
    // The arrows select as they move, round the group.
    QTest::newRow("Down selects the next") << "0"
                                           << "txtWaveFile"
                                           << "Tab Down"
                                           << "OptTSigBeep"
                                           << "beep" << QStringList{"stop"};
    QTest::newRow("Right selects the next") << "1"
                                            << "OptTSigBeep"
                                            << "Right"
                                            << "OptTSigWave"
                                            << "wave" << QStringList{"stop"};
    // The group wraps round, so wave is reached directly. Passing through beep would have recorded
    // a second stop.
    QTest::newRow("Up from the first to the last") << "0"
                                                   << "OptTSigNo"
                                                   << "Up"
                                                   << "OptTSigWave"
                                                   << "wave" << QStringList{"stop"};
    QTest::newRow("Left to the previous") << "2"
                                          << "OptTSigWave"
                                          << "Left"
                                          << "OptTSigBeep"
                                          << "beep" << QStringList{"stop"};
    // Tab lands on the first option without selecting it; Down then moves to the second and
    // selects that, which makes the one stop.
    QTest::newRow("Down, none selected") << "5"
                                         << "txtWaveFile"
                                         << "Tab Down"
                                         << "OptTSigBeep"
                                         << "beep" << QStringList{"stop"};
    // Down selects beep, Tab goes on to the beep test, and Backtab returns to beep rather than to
    // the first option. Only Down changes the selection, hence a single stop.
    QTest::newRow("the new tab stop") << "0"
                                      << "OptTSigNo"
                                      << "Down Tab Backtab"
                                      << "OptTSigBeep"
                                      << "beep" << QStringList{"stop"};
    // Enter presses the button that has the focus, and only that.
    QTest::newRow("Enter on テスト") << "1"
                                     << "cmdBeepTest"
                                     << "Return"
                                     << "cmdBeepTest"
                                     << "beep" << QStringList{"beep"};
    QTest::newRow("keypad Enter on テスト") << "1"
                                            << "cmdBeepTest"
                                            << "Enter"
                                            << "cmdBeepTest"
                                            << "beep" << QStringList{"beep"};
    // The empty focus tells keyboard() to expect a closed dialog, here and for Cancel. The dialog
    // object lives on after closing, so its selected option can still be read.
    QTest::newRow("Enter on OK") << "1"
                                 << "cmdOK"
                                 << "Return"
                                 << ""
                                 << "beep" << QStringList{"stop"};
    QTest::newRow("Enter on キャンセル") << "1"
                                         << "cmdCancel"
                                         << "Return"
                                         << ""
                                         << "beep" << QStringList{"stop"};
    QTest::newRow("Enter in the file box presses nothing") << "2"
                                                           << "txtWaveFile"
                                                           << "Return"
                                                           << "txtWaveFile"
                                                           << "wave" << silent;
    QTest::newRow("Enter on an option presses nothing") << "1"
                                                        << "OptTSigBeep"
                                                        << "Return"
                                                        << "OptTSigBeep"
                                                        << "beep" << silent;
}

void SetTimeSignalTest::keyboard()
{
    QFETCH(QString, mode);
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, focus);
    QFETCH(QString, selected);
    QFETCH(QStringList, sound);

    Open open({{"SoundMode", mode}, {"WaveFile", "/a.wav"}});
    SetTimeSignal &d = *open.dialog;
    d.show();
    QApplication::setActiveWindow(&d);
    // QApplication::focusWidget() is null while no window of the application is active, and the
    // lines below use its result unchecked.
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // Looked up as a plain QWidget, because a row may start on the line edit, an option or a push
    // button.
    d.findChild<QWidget *>(start)->setFocus(Qt::OtherFocusReason);
    // A disabled control takes no focus, so a row whose start is not enabled in its mode ends
    // here.
    QCOMPARE(QApplication::focusWidget()->objectName(), start);
    open.sound.calls.clear();

    // The words allowed in the keys column. A word missing here would be sent as key 0, so a row
    // with a new key needs an entry too.
    const QHash<QString, Qt::Key> names{{"Tab", Qt::Key_Tab},       {"Backtab", Qt::Key_Backtab},
                                        {"Up", Qt::Key_Up},         {"Down", Qt::Key_Down},
                                        {"Left", Qt::Key_Left},     {"Right", Qt::Key_Right},
                                        {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}};
    for (const QString &key : keys.split(u' ')) {
        // The keypad's Enter arrives with KeypadModifier, the main key's Return without it.
        const Qt::KeyboardModifiers modifiers =
            key == u"Enter" ? Qt::KeypadModifier : Qt::NoModifier;
        // The receiver is looked up again for each key, as the one before may have moved the
        // focus. "Down Tab Backtab" goes to OptTSigNo, OptTSigBeep and cmdBeepTest in turn.
        QTest::keyClick(QApplication::focusWidget(), names.value(key), modifiers);
    }

    // After a close there may be no focus widget whose name could be asked for, so the dialog's
    // being hidden is the check.
    if (focus.isEmpty()) {
        QVERIFY(!d.isVisible());
    } else {
        QVERIFY(d.isVisible());
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    }
    QCOMPARE(open.selected(), selected);
    QCOMPARE(open.sound.calls, sound);
}

void SetTimeSignalTest::testButtons()
{
    Open open({{"SoundMode", "2"}, {"WaveFile", "/a.wav"}});
    SetTimeSignal &d = *open.dialog;
    open.sound.calls.clear();
    // The wave test plays what the box holds now, saved or not.
    findByName<QLineEdit>(&d, "txtWaveFile")->setText(QStringLiteral("/unsaved.wav"));
    findByName<QPushButton>(&d, "cmdWaveTest")->click();
    // The beep test is disabled while wave is selected, and click() does nothing on a disabled
    // button. The "stop" in the list below comes from this selection.
    findByName<QRadioButton>(&d, "OptTSigBeep")->click();
    // The beep does not stop the file first.
    findByName<QPushButton>(&d, "cmdBeepTest")->click();
    // One call for each of the three clicks; a stop made by the beep test itself would be a
    // fourth.
    QCOMPARE(open.sound.calls, QStringList({"play:/unsaved.wav", "stop", "beep"}));
}

void SetTimeSignalTest::boxStaysReadableOnADarkScheme()
{
    // A dark scheme: light text everywhere, and light text on the highlight.
    QPalette dark;
    dark.setColor(QPalette::Button, QColor(60, 60, 60));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    // The palette belongs to the whole application, so it is put back at the end for the tests
    // that follow.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(dark);

    Open open({{"SoundMode", "2"}, {"WaveFile", "/a.wav"}});
    const QPalette box = findByName<QLineEdit>(open.dialog.get(), "txtWaveFile")->palette();
    // With wave selected the box takes HighlightedText as its background, white here. The scheme's
    // own text of 230 would hardly show on that, so the text must be black.
    QCOMPARE(box.color(QPalette::Base), QColor(255, 255, 255));
    QCOMPARE(box.color(QPalette::Text), QColor(Qt::black));
    findByName<QRadioButton>(open.dialog.get(), "OptTSigBeep")->click();
    // With beep the background becomes Button, 60, and the text has to return to the scheme's 230:
    // black kept from wave would be lost on the dark box.
    QCOMPARE(
        findByName<QLineEdit>(open.dialog.get(), "txtWaveFile")->palette().color(QPalette::Base),
        QColor(60, 60, 60));
    QCOMPARE(
        findByName<QLineEdit>(open.dialog.get(), "txtWaveFile")->palette().color(QPalette::Text),
        QColor(230, 230, 230));
    QApplication::setPalette(before);
}

void SetTimeSignalTest::browse_data()
{
    // Whether the file dialog's runner picks a file or gives up, as a user pressing Cancel would.
    QTest::addColumn<bool>("choose");
    QTest::newRow("cancel keeps the text") << false;
    QTest::newRow("a chosen file goes into the box") << true;
}

void SetTimeSignalTest::browse()
{
    QFETCH(bool, choose);

    QTemporaryDir folder;
    const QString chosen = folder.filePath(QStringLiteral("Bell.WAV"));
    // The temporary QFile closes at the end of the statement and leaves an empty file for the
    // dialog to select.
    QFile(chosen).open(QIODevice::WriteOnly);
    // The box names a file that is not there: the dialog opens in its folder.
    const QString box = folder.filePath(QStringLiteral("chime.wav"));

    Open open({{"SoundMode", "2"}, {"WaveFile", box}});
    SetTimeSignal &d = *open.dialog;
    open.sound.calls.clear();
    // Filled in by the runner during the click and compared afterwards. QCOMPARE leaves its
    // function by a return without a value, which does not fit in a runner that returns bool.
    QString seenFolder, seenTitle;
    QWidget *seenOwner = nullptr;
    // Called in place of showing the file dialog and waiting for a user. The result says whether a
    // file was accepted; after false the box must keep its text.
    d.setFileDialogRunner([&](QFileDialog &dialog) {
        seenTitle = dialog.windowTitle();
        seenFolder = dialog.directory().absolutePath();
        seenOwner = dialog.parentWidget();
        if (!choose)
            return false;
        // The choice is made in the dialog itself, so the browse code has to read it from there.
        dialog.selectFile(chosen);
        return true;
    });
    findByName<QPushButton>(&d, "cmdReferTo")->click();
    QCOMPARE(seenTitle, QStringLiteral("サウンドファイルの指定"));
    QCOMPARE(seenFolder, QDir(folder.path()).absolutePath());
    QCOMPARE(seenOwner, &d);
    QCOMPARE(findByName<QLineEdit>(&d, "txtWaveFile")->text(), choose ? chosen : box);
    // Browsing stops the sound first.
    QCOMPARE(open.sound.calls, QStringList{"stop"});
    // Nothing is saved before OK.
    QCOMPARE(open.temp.get("Zantor", "WaveFile"), box);
}

void SetTimeSignalTest::opensFromTheClockMenu()
{
    // The clock's menu command opens the dialog modal over the clock, loaded
    // from the store.
    ClockFixture clock;
    // Mode 1 is stored here and wave is chosen in the dialog, so the checks see both directions:
    // beep selected on opening, mode 2 in the clock's store at the end.
    clock.temp.put("Zantor", {{"SoundMode", "1"}, {"WaveFile", "/x.wav"}});
    ClockForm &form = clock.create();
    // A failed check in the callback returns from the callback only. This flag lets the test
    // itself notice that no time-signal dialog was found.
    bool seen = false;
    // Queued before the command is triggered, because trigger() does not return while the modal
    // dialog is open. The timer fires from the dialog's own event loop.
    QTimer::singleShot(0, &form, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // Whatever a failed check leaves open is closed, or the menu
        // command's modal loop would never return.
        const auto closeOnFailure = qScopeGuard([modal] {
            // After OK the dialog is hidden and nothing is left to close. The pointer is still
            // valid then, as the modal loop ends only after this callback has returned.
            if (modal && modal->isVisible())
                modal->close();
        });
        auto *d = qobject_cast<SetTimeSignal *>(modal);
        // Fails both when there is no modal window and when it is of another class, whose name
        // then goes into the message.
        QVERIFY2(d, modal ? qPrintable(modal->metaObject()->className()) : "no modal window");
        seen = true;
        QCOMPARE(d->parentWidget(), &form);
        // No icon of its own, nor the clock's.
        QVERIFY(d->windowIcon().isNull());
        QVERIFY(findByName<QRadioButton>(d, "OptTSigBeep")->isChecked());
        findByName<QRadioButton>(d, "OptTSigWave")->click();
        // Ends the modal loop, so that trigger() can return and the checks on the store can run.
        findByName<QPushButton>(d, "cmdOK")->click();
    });
    findByName<QAction>(&form, "mnuTSigSet")->trigger();
    QVERIFY(seen);
    QCOMPARE(clock.temp.get("Zantor", "SoundMode"), QStringLiteral("2"));
    // The box was not edited, so saving with wave selected gives back the path it was loaded with.
    QCOMPARE(clock.temp.get("Zantor", "WaveFile"), QStringLiteral("/x.wav"));
}

// Supplies a main() that creates the QApplication the widgets need. The include after it brings in
// the moc output, which a Q_OBJECT class defined in a .cpp file requires.
QTEST_MAIN(SetTimeSignalTest)
#include "tst_settimesignal.moc"
