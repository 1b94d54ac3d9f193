/*
 * Opens a small confirmation window on a temporary settings file, answers it by mouse, by keys or
 * by closing it, and checks what is left. A Tool bundles one window with its store and its
 * recorders; building it writes the file, loads the form and shows it, so a test starts from a
 * window ready for input. The tests then compare the entries in the file, the recorded messages
 * and the recorded exit statuses. The functions ending in _data supply the rows for the tests of
 * the same name.
 */
#include "layout/JapaneseFont.h"
#include "tests/support/FakeSoundPlayer.h"
#include "tests/support/FakeUserMessages.h"
#include "tests/support/FindByName.h"
#include "tests/support/TempStore.h"
#include "tests/tools/StoreFile.h"
#include "tools/delete/Main.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// answer() compares this with a whole recorded message, damagedStore() only with the first line of
// a longer one.
const QString Done =
    QStringLiteral("inform:KivRegDelete:Ｖｅｌｍｏｒａのレジストリの削除を完了しました。");

// The delete tool's window on a temporary store, with its sound and its
// message boxes recorded and its end noted instead of ending the test.
struct Tool {
    // A null array means that no file is written at all, which differs from an empty file. The
    // default argument is null, and so is the QByteArray() in the "no store at all" row.
    explicit Tool(const QByteArray &file = {})
    {
        if (!file.isNull())
            StoreFile::write(store.file(), file);
        // The file must be in place before this call, so that the form loads with the store the
        // test asked for.
        main.formLoad();
        main.show();
    }
    QStringList entries() const { return StoreFile::entries(store.file()); }

    // Members are built in this order and destroyed in reverse. main comes last because its
    // initialiser uses the four above it, and they have to outlive it.
    TempStore store;
    FakeSoundPlayer sound;
    FakeUserMessages messages;
    QList<int> ended;
    // The lambda captures this, so a Tool has to stay where it was built. Each end is appended, so
    // ending twice would give a list of two and fail the comparisons with a single 0.
    kivrdel::Main main{{store.store, sound, messages, [this](int status) { ended << status; }}};
};

} // namespace

// The window of KivRDel, driven in the test's own process.
class DeleteToolTest : public QObject {
    Q_OBJECT

private slots:
    void window()
    {
        Tool t;
        QCOMPARE(t.sound.calls, QStringList{"beep"}); // once, at load
        QCOMPARE(t.main.objectName(), QStringLiteral("Main"));
        QCOMPARE(t.main.windowTitle(), QStringLiteral("Ostrand"));
        QCOMPARE(t.main.size(), QSize(225, 73));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(t.main.minimumSize(), t.main.maximumSize());
        const Qt::WindowFlags flags = t.main.windowFlags();
        QVERIFY(!(flags
                  & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint
                     | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(findByName<QLabel>(&t.main, "Label1")->text(),
                 QStringLiteral("Ｖｅｌｍｏｒａのレジストリを削除します。よろしいですか？"));
        QCOMPARE(findByName<QPushButton>(&t.main, "cmdOK")->text(), QStringLiteral("はい"));
        QCOMPARE(findByName<QPushButton>(&t.main, "cmdNo")->text(), QStringLiteral("いいえ"));
        // Starting at x 8 and 225 wide, the label ends at 233, 8 pixels past the window's width of
        // 225. questionFitsTheWindow() therefore measures only the part that shows.
        QCOMPARE(findByName<QLabel>(&t.main, "Label1")->geometry(), QRect(8, 8, 225, 25));
        QVERIFY(!findByName<QPushButton>(&t.main, "cmdOK")->isDefault());
        QVERIFY(!findByName<QPushButton>(&t.main, "cmdNo")->isDefault());
        // Asked of the window, not the application, this gives the child that has or would get the
        // focus, so it holds even when the window is not active.
        QCOMPARE(t.main.focusWidget(), findByName<QPushButton>(&t.main, "cmdOK"));
        QCOMPARE(findByName<QPushButton>(&t.main, "cmdOK")->nextInFocusChain(),
                 findByName<QPushButton>(&t.main, "cmdNo"));
        QVERIFY(t.messages.shown.isEmpty());
        QVERIFY(t.ended.isEmpty());
    }

    void questionFitsTheWindow()
    {
        // The whole question, in the face it is shown in, inside the
        // window (the label itself reaches past the window's edge).
        if (JapaneseFont::family().isEmpty())
            QSKIP("no Japanese face installed");
        Tool t;
        const QLabel *label = findByName<QLabel>(&t.main, "Label1");
        // contentsRect() is in the label's own coordinates, so it is moved by the label's position
        // before being cut to the window. For the geometry checked in window(), without margins,
        // 217 of the 225 pixels remain.
        const QRect visible =
            label->contentsRect().translated(label->pos()).intersected(t.main.rect());
        const QFontMetrics metrics(label->font());
        QVERIFY2(metrics.horizontalAdvance(label->text()) <= visible.width(),
                 qPrintable(QStringLiteral("%1 pixels wide, %2 shown")
                                .arg(metrics.horizontalAdvance(label->text()))
                                .arg(visible.width())));
        QVERIFY(metrics.height() <= visible.height());
    }

    // How the user answers, and what the store holds afterwards.
    void answer_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("keys"); // pressed on the window as it opens
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("shown");

        // The expected lists are in sorted order, not file order: Other comes first although it is
        // last here.
        const QByteArray both = "[Quellin]\nInstall=Yes\n[Zantor]\nSize=1\n[Other]\nKeep=1\n";
        QTest::newRow("はい, neither section") << QByteArray("[Other]\nKeep=1\n") << "click yes"
                                               << QStringList{"Other/Keep=1"} << QStringList{Done};
        // Deleting from a missing store must not create a file, yet the user is still told that
        // the deletion is complete.
        QTest::newRow("はい, no store at all")
            << QByteArray() << "click yes" << QStringList{"<no file>"} << QStringList{Done};
        QTest::newRow("はい, only Quellin") << QByteArray("[Quellin]\nInstall=Yes\nSize=1\n")
                                            << "click yes" << QStringList{} << QStringList{Done};
        QTest::newRow("はい, only Zantor") << QByteArray("[Zantor]\nSize=1\nWaveFile=\n")
                                           << "click yes" << QStringList{} << QStringList{Done};
        QTest::newRow("はい, both")
            << both << "click yes" << QStringList{"Other/Keep=1"} << QStringList{Done};
        QTest::newRow("いいえ") << both << "click no"
                                << QStringList{"Other/Keep=1", "Quellin/Install=Yes",
                                               "Zantor/Size=1"}
                                << QStringList{};
        QTest::newRow("Enter on the focused はい")
            << both << "Return" << QStringList{"Other/Keep=1"} << QStringList{Done};
        QTest::newRow("Space on the focused はい")
            << both << "Space" << QStringList{"Other/Keep=1"} << QStringList{Done};
        QTest::newRow("Tab to いいえ, Enter")
            << both << "Tab Return"
            << QStringList{"Other/Keep=1", "Quellin/Install=Yes", "Zantor/Size=1"} << QStringList{};
        QTest::newRow("Escape does nothing")
            << both << "Escape"
            << QStringList{"Other/Keep=1", "Quellin/Install=Yes", "Zantor/Size=1"} << QStringList{};
    }
    void answer()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, keys);
        QFETCH(QStringList, after);
        QFETCH(QStringList, shown);
        Tool t(before);
        // The two click phrases are matched whole; any other text is split at blanks into key
        // names pressed one after another.
        if (keys == u"click yes") {
            QTest::mouseClick(findByName<QPushButton>(&t.main, "cmdOK"), Qt::LeftButton);
        } else if (keys == u"click no") {
            QTest::mouseClick(findByName<QPushButton>(&t.main, "cmdNo"), Qt::LeftButton);
        } else {
            for (const QString &key : keys.split(u' ')) {
                // A name other than the first three falls through to Escape, so a new key needs a
                // branch of its own here.
                const int code = key == u"Return"  ? Qt::Key_Return
                                 : key == u"Space" ? Qt::Key_Space
                                 : key == u"Tab"   ? Qt::Key_Tab
                                                   : Qt::Key_Escape;
                // The application has no focus widget while the window is inactive, hence the
                // fallback to the window's own. It is looked up again for each key, so in "Tab
                // Return" the Return goes to the button that Tab reached.
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                            : t.main.focusWidget(),
                                Qt::Key(code));
            }
        }
        QCOMPARE(t.entries(), after);
        QCOMPARE(t.messages.shown, shown);
        // A message means yes; "no" and "Tab" mark the rows that decline without one. Escape
        // matches none of these, so the window must not have ended.
        const bool answered = !shown.isEmpty() || keys.contains(u"no") || keys.contains(u"Tab");
        QCOMPARE(t.ended, answered ? QList<int>{0} : QList<int>{});
    }

    // A file with lines that could not be read, or one too large to be
    // read at all, is copied before the delete writes over it, and the
    // message says where the copy is.
    void damagedStore_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("a line that is no setting")
            << QByteArray("[Quellin]\nInstall=Yes\nbroken line\n[Zantor]\nSize=1\n");
        // The padding is one long comment line, so here the size alone makes the file count as
        // damaged.
        QTest::newRow("larger than 1 MiB")
            << QByteArray("[Quellin]\nInstall=Yes\n[Zantor]\nSize=1\n" + QByteArray(1 << 20, ';'));
    }
    void damagedStore()
    {
        QFETCH(QByteArray, before);
        Tool t(before);
        QTest::mouseClick(findByName<QPushButton>(&t.main, "cmdOK"), Qt::LeftButton);
        // An empty list, not "<no file>": the file itself stays, without any settings.
        QCOMPARE(t.entries(), QStringList{});
        const QString copy = t.store.store.damagedCopy();
        QVERIFY2(copy.startsWith(t.store.file() + QStringLiteral(".damaged-")), qPrintable(copy));
        QVERIFY(StoreFile::contents(copy) == before);
        QCOMPARE(t.messages.shown.size(), 1);
        QVERIFY(t.messages.shown[0].startsWith(Done + u'\n'));
        QVERIFY(t.messages.shown[0].contains(copy));
    }

    // Closed by other means: nothing deleted, nothing said, the program ends.
    void closedOtherwise()
    {
        Tool t("[Quellin]\nInstall=Yes\n");
        // Closing reports the same status 0 as either answer does, so the exit status does not
        // tell them apart.
        t.main.close();
        QCOMPARE(t.entries(), QStringList{"Quellin/Install=Yes"});
        QVERIFY(t.messages.shown.isEmpty());
        QCOMPARE(t.ended, QList<int>{0});
    }
};

// Widgets need the QApplication this macro creates. The .moc include after it is required because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(DeleteToolTest)
#include "DeleteToolTest.moc"
