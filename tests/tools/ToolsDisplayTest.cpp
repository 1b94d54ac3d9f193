#include "tests/tools/StoreFile.h"
#include "tests/tools/Unprivileged.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Runs xdotool and gives back what it printed, trimmed; empty on failure.
QString xdotool(const QStringList &args, int timeoutMs = 10000)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
}

QString activeWindow()
{
    return xdotool({QStringLiteral("getactivewindow")});
}

// The windows shown on the display, by title, and the one with the focus.
QString windowsShown()
{
    QStringList shown;
    const QString windows = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--name"), QStringLiteral(".")});
    for (const QString &window : windows.split(u'\n', Qt::SkipEmptyParts))
        shown << u'"' + xdotool({QStringLiteral("getwindowname"), window}) + u'"';
    const QString active = activeWindow();
    return QStringLiteral("shown: %1; the focus on: %2")
        .arg(shown.isEmpty() ? QStringLiteral("none") : shown.join(u", "),
             active.isEmpty() ? QStringLiteral("none")
                              : u'"' + xdotool({QStringLiteral("getwindowname"), active}) + u'"');
}

// Waits for the window with exactly |title| to appear and to have the focus.
// xdotool ends at once with an X error when a window goes away while it
// looks at it (the previous tool's, closing): it looks again then, until the
// deadline.
QString waitForWindow(const QString &title)
{
    const QDeadlineTimer deadline(20000);
    QString window;
    while (window.isEmpty()) {
        window = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--name"), u'^' + title + u'$'})
                     .section(u'\n', 0, 0);
        if (window.isEmpty()) {
            if (deadline.hasExpired()) {
                qWarning("no window \"%s\" within 20 s (%s)", qPrintable(title),
                         qPrintable(windowsShown()));
                return {};
            }
            QTest::qWait(50);
        }
    }
    while (activeWindow() != window) {
        if (deadline.hasExpired()) {
            qWarning("the window \"%s\" did not have the focus within 20 s (%s)", qPrintable(title),
                     qPrintable(windowsShown()));
            return {};
        }
        QTest::qWait(20); // the window manager gives it the focus
    }
    return window;
}

// A hand-written store: comments, blank lines, values the old programs
// would have cut or unquoted, duplicates, CRLF and a byte-order mark.
const QByteArray HandWritten = "\xef\xbb\xbf; my settings\r\n\r\n[Quellin]\r\n"
                               "; from the old version\r\nInstall=Yes\r\n"
                               "WexInterval=@Invalid()\r\n\r\n[Mine]\r\n"
                               "WaveFile=~/chimes/a;b.wav\r\nPath=C:\\new\\test.wav\r\n"
                               "Quoted=\"my \\\"q\\\" file.wav\"\r\n"
                               "Size=@Variant(\\0\\0\\0\\x7f)\r\nDup=1\r\nDup=2\r\n\r\n"
                               "[Zantor]\r\n# sound\r\nWaveFile=~/chimes/a;b.wav\r\n"
                               "Size=1\r\nSize=0\r\n\r\n; the end\r\n";
// What is left of it when both sections are deleted.
const QByteArray HandWrittenDeleted =
    "\xef\xbb\xbf; my settings\r\n\r\n; from the old version\r\n"
    "[Mine]\r\nWaveFile=~/chimes/a;b.wav\r\nPath=C:\\new\\test.wav\r\n"
    "Quoted=\"my \\\"q\\\" file.wav\"\r\nSize=@Variant(\\0\\0\\0\\x7f)\r\n"
    "Dup=1\r\nDup=2\r\n\r\n# sound\r\n; the end\r\n";

} // namespace

// The real tools on a display of their own, answered the way a user would:
// keys and mouse clicks through the X server.
class ToolsDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void answer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("unprivileged"); // on a store it may not write
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("exitCode");

        const QStringList untouched{"Other/Keep=1", "Quellin/Install=Yes", "Zantor/Size=1"};
        QTest::newRow("Enter on the focused はい")
            << "Return" << false << QStringList{"Other/Keep=1"} << "KivRegDelete" << 0;
        QTest::newRow("click on いいえ") << "click no" << false << untouched << "" << 0;
        QTest::newRow("Tab to いいえ, Space") << "Tab space" << false << untouched << "" << 0;
        QTest::newRow("はい on a store that cannot be written")
            << "Return" << true << untouched << "KivRegDelete" << 1;
    }
    void answer()
    {
        QFETCH(QString, answer);
        QFETCH(bool, unprivileged);
        QFETCH(QStringList, after);
        QFETCH(QString, box);
        QFETCH(int, exitCode);

        QStringList command{QStringLiteral(KIVRDEL_PATH)};
        if (unprivileged) {
            const auto prefix = Unprivileged::prefix();
            if (!prefix)
                QSKIP("running as root without an unprivileged user to switch to");
            command = *prefix + command;
        }

        QTemporaryDir home;
        Unprivileged::letIn(home.path());
        const QString file = home.filePath(QStringLiteral("Hoskel.conf"));
        StoreFile::write(file, "[Quellin]\nInstall=Yes\n[Zantor]\nSize=1\n[Other]\nKeep=1\n");

        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        env.insert(QStringLiteral("HOME"), home.path());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (unprivileged)
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        tool.setProcessEnvironment(env);
        tool.start(command.first(), command.mid(1));
        QVERIFY(tool.waitForStarted());

        const QString window = waitForWindow(QStringLiteral("Ostrand"));
        QVERIFY2(!window.isEmpty(), "the question did not appear");
        if (answer == u"click no") {
            // いいえ is at 120, 40 and 97 x 25 pixels in the window.
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                     QStringLiteral("168"), QStringLiteral("52"), QStringLiteral("click"),
                     QStringLiteral("1")});
        } else {
            xdotool(
                QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")}
                + answer.split(u' '));
        }

        if (!box.isEmpty()) {
            if (waitForWindow(box).isEmpty())
                QFAIL(qPrintable(
                    QStringLiteral("the message did not appear (the tool %1; it said: %2)")
                        .arg(tool.state() == QProcess::Running
                                 ? QStringLiteral("still running")
                                 : QStringLiteral("ended with %1").arg(tool.exitCode()),
                             QString::fromLocal8Bit(tool.readAllStandardError()))));
            // The window stays behind its message until the message is closed.
            QCOMPARE(tool.state(), QProcess::Running);
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        }
        QVERIFY(tool.waitForFinished(15000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), exitCode);
        QCOMPARE(StoreFile::entries(file), after);
        if (exitCode != 0)
            QVERIFY(tool.readAllStandardError().contains("KivRDel: "));
    }

    // はい deletes both sections in one change: the file is replaced once
    // (one new file renamed over it), so no reader ever sees it with one
    // section gone and the other still there. Counted by strace on the real
    // tool.
    void deletesInOneChange()
    {
        if (QProcess::execute(
                QStringLiteral("strace"),
                {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")})
            != 0)
            QSKIP("strace cannot trace here");
        QTemporaryDir home;
        const QString file = home.filePath(QStringLiteral("Hoskel.conf"));
        StoreFile::write(file, HandWritten);
        const QString trace = home.filePath(QStringLiteral("trace"));

        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        env.insert(QStringLiteral("HOME"), home.path());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("strace"),
                   {QStringLiteral("-f"), QStringLiteral("-o"), trace, QStringLiteral("-e"),
                    QStringLiteral("trace=rename,renameat,renameat2"),
                    QStringLiteral(KIVRDEL_PATH)});
        QVERIFY(tool.waitForStarted());
        QVERIFY2(!waitForWindow(QStringLiteral("Ostrand")).isEmpty(),
                 "the question did not appear");
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY2(!waitForWindow(QStringLiteral("KivRegDelete")).isEmpty(),
                 "the message did not appear");
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(tool.waitForFinished(15000));
        QCOMPARE(tool.exitCode(), 0);

        QCOMPARE(StoreFile::contents(file), HandWrittenDeleted);
        // The toolkit renames files of its own (font caches in a new home).
        const QString ontoStore = u'"' + file + QStringLiteral("\")");
        qsizetype replaced = 0;
        for (const QString &line : QString::fromUtf8(StoreFile::contents(trace)).split(u'\n'))
            replaced += line.contains(u"rename") && line.contains(ontoStore);
        QCOMPARE(replaced, 1);
    }

    // A tool that finds no store leaves the settings folder as it was: not
    // made where there was none, and nothing put into an empty one.
    void noStoreLeavesNothing_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("folder"); // the settings folder is there, empty

        for (const bool folder : {false, true}) {
            const char *where = folder ? "empty folder" : "no folder";
            QTest::addRow("KivRDel, はい, %s", where) << KIVRDEL_PATH << folder;
            QTest::addRow("KivRegM, %s", where) << KIVREGM_PATH << folder;
        }
    }
    void noStoreLeavesNothing()
    {
        QFETCH(QString, tool);
        QFETCH(bool, folder);

        QTemporaryDir home;
        const QString config = home.filePath(QStringLiteral("config"));
        if (folder)
            QVERIFY(QDir().mkdir(config));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("HOME"), home.path());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(tool, {});
        QVERIFY(p.waitForStarted());
        if (tool == QLatin1String(KIVRDEL_PATH)) {
            QVERIFY2(!waitForWindow(QStringLiteral("Ostrand")).isEmpty(),
                     "the question did not appear");
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            QVERIFY2(!waitForWindow(QStringLiteral("KivRegDelete")).isEmpty(),
                     "the message did not appear");
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        }
        QVERIFY(p.waitForFinished(15000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(
            QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            folder ? QStringList{"config"} : QStringList{});
        if (folder)
            QCOMPARE(QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList{});
    }

    // KivRDel on what a user may have at the store's place, answered はい:
    // a hand-written file loses the lines of the two sections and nothing
    // else; what cannot be written is said, and left as it was.
    void storeAsFound_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("says");  // on standard error
        QTest::addColumn<QByteArray>("after"); // the file afterwards; null: still no file
        QTest::addColumn<bool>("copy");        // a copy of the file as it was is kept

        QTest::newRow("hand-written file")
            << "hand-written"
            << "KivRegDelete" << 0 << QByteArray() << HandWrittenDeleted << false;
        QTest::newRow("FIFO") << "fifo"
                              << "KivRegDelete" << 1 << QByteArray("名前付きパイプ") << QByteArray()
                              << false;
        // Too large to be read: nothing of it is left to delete, so it gives
        // way to a fresh file, as at the first write of the clock.
        QTest::newRow("20 MB store")
            << "20 MB"
            << "KivRegDelete" << 0 << QByteArray() << QByteArray("") << true;
        QTest::newRow("full disk")
            << "full disk"
            << "KivRegDelete" << 1 << QByteArray("ディスクがいっぱい") << HandWritten << false;
    }
    void storeAsFound()
    {
        QFETCH(QString, kind);
        QFETCH(QString, box);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, says);
        QFETCH(QByteArray, after);
        QFETCH(bool, copy);

        QTemporaryDir home;
        const QString file = home.filePath(QStringLiteral("Hoskel.conf"));
        QStringList command{QStringLiteral(KIVRDEL_PATH)};
        if (kind == u"fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (kind == u"20 MB") {
            StoreFile::write(file, "[Zantor]\nSize=1\n" + QByteArray(20 << 20, ';') + '\n');
        } else {
            StoreFile::write(file, HandWritten);
        }
        if (kind == u"full disk") {
            if (QProcess::execute(QStringLiteral("unshare"),
                                  {QStringLiteral("-m"), QStringLiteral("true")})
                != 0)
                QSKIP("no private mount namespace here");
            command =
                QStringList{QStringLiteral("bash"), QStringLiteral(WITH_FULL_DISK), home.path()}
                + command;
        }

        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        env.insert(QStringLiteral("HOME"), home.path());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        tool.setProcessEnvironment(env);
        tool.start(command.first(), command.mid(1));
        QVERIFY(tool.waitForStarted());
        QVERIFY2(!waitForWindow(QStringLiteral("Ostrand")).isEmpty(),
                 "the question did not appear");
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY2(!waitForWindow(box).isEmpty(), "the message did not appear");
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(tool.waitForFinished(15000));
        QCOMPARE(tool.exitCode(), exitCode);
        const QByteArray errors = tool.readAllStandardError();
        QVERIFY2(errors.contains(says), errors.constData());
        if (after.isNull())
            QVERIFY(QFileInfo::exists(file) && !QFileInfo(file).isFile());
        else
            QCOMPARE(StoreFile::contents(file), after);
        const QStringList copies =
            QDir(home.path())
                .entryList({QStringLiteral("Hoskel.conf.damaged-*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(copies.size(), copy ? 1 : 0);
        if (copy)
            QVERIFY(
                StoreFile::contents(home.filePath(copies[0])).startsWith("[Zantor]\nSize=1\n;"));
        QCOMPARE(QDir(home.path())
                     .entryList({QStringLiteral("Hoskel.conf.*")}, QDir::Files | QDir::Hidden)
                     .size(),
                 copies.size() + 1); // and the lock
    }

    // KivRegM shows nothing, except when it fails and a display is there:
    // then it says so in a message box as well as on standard error.
    void migrationFailureIsShown()
    {
        const auto prefix = Unprivileged::prefix();
        if (!prefix)
            QSKIP("running as root without an unprivileged user to switch to");
        QTemporaryDir home;
        Unprivileged::letIn(home.path());
        const QString file = home.filePath(QStringLiteral("Hoskel.conf"));
        StoreFile::write(file, "[Quellin]\nInstall=Yes\n");

        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        env.insert(QStringLiteral("HOME"), home.path());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        tool.setProcessEnvironment(env);
        const QStringList command = *prefix + QStringList{QStringLiteral(KIVREGM_PATH)};
        tool.start(command.first(), command.mid(1));
        QVERIFY(tool.waitForStarted());
        QVERIFY2(!waitForWindow(QStringLiteral("レジストリ移行")).isEmpty(),
                 "the message did not appear");
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(tool.waitForFinished(15000));
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(tool.readAllStandardError().startsWith("KivRegM: "));
        QCOMPARE(StoreFile::entries(file), QStringList{"Quellin/Install=Yes"});
    }
};

QTEST_GUILESS_MAIN(ToolsDisplayTest)
#include "ToolsDisplayTest.moc"
