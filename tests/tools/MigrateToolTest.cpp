/*
 * Runs the built migration program as a separate process on a settings file in a temporary folder,
 * then compares its exit code, its output and the file it leaves. runTool() points the program at
 * that folder through its environment and can put another command in front of it. The table-driven
 * tests cover which values move, the exact bytes written and unusual things found at the store's
 * place. The others cover unreadable lines, runs killed partway and missing permissions. Each case
 * has a folder of its own, so none sees another's store.
 */
#include "tests/tools/StoreFile.h"
#include "tests/tools/Unprivileged.h"

#include "settings/SettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A hand-written store: comments, blank lines, values the old programs
// would have cut or unquoted, duplicates and CRLF.
const QByteArray Commented = "; my settings\r\n\r\n[Quellin]\r\n; from the old version\r\n"
                             "Install=Yes\r\nWexEnabled=1\r\nWexInterval=@Invalid()\r\n\r\n"
                             "[Zantor]\r\n# sound\r\nWaveFile=~/chimes/a;b.wav\r\n"
                             "Size=1\r\nSize=0\r\nKivEnabled=0\r\n\r\n"
                             "[Mine]\r\nX=\"q\" C:\\new\r\n";

} // namespace

// The real KivRegM against a store of its own: what the store holds before
// and after one run, and that a second run changes nothing.
class MigrateToolTest : public QObject {
    Q_OBJECT

    struct Run {
        // Stays -1 when the tool did not start, finish in time or exit normally, so such a run
        // matches neither of the expected codes 0 and 1.
        int exitCode = -1;
        QByteArray output;
    };

    // The prefix goes before the tool's path, and its first element becomes the program started. A
    // prefix of bash, a script and a folder thus runs bash with the script, the folder and the
    // tool's path as arguments.
    static Run runTool(const QString &home, const QStringList &prefix = {})
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
        env.insert(QStringLiteral("HOME"), home);
        // Without either display variable the tool has to do its work with no window system to
        // connect to.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        tool.setProcessEnvironment(env);
        // Both channels arrive in one array, so an empty output proves that standard output and
        // standard error were both silent.
        tool.setProcessChannelMode(QProcess::MergedChannels);
        const QStringList command = prefix + QStringList{QStringLiteral(KIVREGM_PATH)};
        tool.start(command.first(), command.mid(1));
        // This is false after a failed start as well as after 30 seconds. A process still running
        // is killed when the QProcess is destroyed on return.
        if (!tool.waitForFinished(30000))
            return {};
        // After a crash exitCode() has no meaning, so only a normal exit passes it on.
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1, tool.readAll()};
    }

private slots:
    void migrate_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("after");

        // What arrives when the old section holds nothing but its marker, in the sorted order in
        // which entries are compared.
        const QStringList defaults{"Zantor/KivEnabled=0",
                                   "Zantor/KivInterval=83",
                                   "Zantor/SetPosition=0",
                                   "Zantor/SetPositionLeft=1050",
                                   "Zantor/SetPositionTop=1335",
                                   "Zantor/Size=0",
                                   "Zantor/Winpos=0"};

        // A null array, for which migrate() writes no file; the tool must not create one either.
        QTest::newRow("no store at all") << QByteArray() << QStringList{"<no file>"};
        QTest::newRow("no Quellin")
            << QByteArray("[Zantor]\nSize=1\n") << QStringList{"Zantor/Size=1"};
        QTest::newRow("Install missing")
            << QByteArray("[Quellin]\nWexInterval=200\n") << QStringList{"Quellin/WexInterval=200"};
        // The marker has to be exactly "Yes": "yes" here and "Yes " with a blank in the next row
        // leave the store unmigrated.
        QTest::newRow("Install in other case")
            << QByteArray("[Quellin]\nInstall=yes\nSize=1\n")
            << QStringList{"Quellin/Install=yes", "Quellin/Size=1"};
        QTest::newRow("Install with a trailing blank")
            << QByteArray("[Quellin]\nInstall=\"Yes \"\nSize=1\n")
            << QStringList{"Quellin/Install=Yes ", "Quellin/Size=1"};
        QTest::newRow("only the marker: every default arrives")
            << QByteArray("[Quellin]\nInstall=Yes\n") << defaults;
        // WexEnabled and WexInterval arrive under new names, the other five keep theirs. Nothing
        // is parsed or limited on the way, so 40000 and even "abc" come through as they are.
        QTest::newRow("old values pass through as text")
            << QByteArray("[Quellin]\nInstall=Yes\nWexEnabled=1\nWexInterval=200\n"
                          "SetPosition=1\nSetPositionLeft=-300\nSetPositionTop=40000\n"
                          "Size=1\nWinpos=abc\n")
            << QStringList{"Zantor/KivEnabled=1",
                           "Zantor/KivInterval=200",
                           "Zantor/SetPosition=1",
                           "Zantor/SetPositionLeft=-300",
                           "Zantor/SetPositionTop=40000",
                           "Zantor/Size=1",
                           "Zantor/Winpos=abc"};
        // Present but empty is not the same as missing: SetPositionLeft stays empty, while the
        // absent SetPositionTop gets its default 1335.
        QTest::newRow("an empty old value arrives empty")
            << QByteArray("[Quellin]\nInstall=Yes\nSetPositionLeft=\nWexInterval=\n")
            << QStringList{
                   "Zantor/KivEnabled=0",     "Zantor/KivInterval=",        "Zantor/SetPosition=0",
                   "Zantor/SetPositionLeft=", "Zantor/SetPositionTop=1335", "Zantor/Size=0",
                   "Zantor/Winpos=0"};
        // The old section in this row has only the marker, so defaults overwrite the values
        // already in Zantor: KivInterval=500 becomes 83. The three entries added below are those
        // the migration must not touch.
        QStringList kept = defaults;
        kept << "Other/Keep=1"
             << "Zantor/SoundMode=2"
             << "Zantor/WaveFile=/a.wav";
        // The additions were appended at the end, but the comparison expects sorted entries.
        kept.sort();
        QTest::newRow("Zantor's values replaced, its other keys and other sections kept")
            << QByteArray("[Quellin]\nInstall=Yes\n[Zantor]\nKivEnabled=1\nKivInterval=500\n"
                          "SetPosition=1\nSetPositionLeft=10\nSetPositionTop=20\nSize=1\n"
                          "Winpos=1\nSoundMode=2\nWaveFile=/a.wav\n[Other]\nKeep=1\n")
            << kept;
        // SoundMode and WaveFile are not carried over, although Zantor has keys of the same names
        // in the row above.
        QTest::newRow("keys outside the table go with the section")
            << QByteArray("[Quellin]\nInstall=Yes\nSoundMode=2\nWaveFile=/old.wav\nExtra=1\n")
            << defaults;
    }
    void migrate()
    {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, after);
        QTemporaryDir home;
        const QString file = home.filePath(QStringLiteral("Hoskel.conf"));
        if (!before.isNull())
            StoreFile::write(file, before);

        const Run first = runTool(home.path());
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(first.output, QByteArray()); // nothing to see, on any channel
        QCOMPARE(StoreFile::entries(file), after);

        // A second run finds nothing to do and leaves the file as it is.
        if (!QFile::exists(file)) {
            QCOMPARE(runTool(home.path()).exitCode, 0);
            QVERIFY(!QFile::exists(file));
            return;
        }
        // The file is closed after this read and opened again after the second run, so that the
        // later read starts from the beginning.
        QFile f(file);
        const QByteArray once = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        f.close();
        const QDateTime changed = QFileInfo(file).lastModified();
        const Run second = runTool(home.path());
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.output, QByteArray());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), once);
        // Equal bytes alone would not show that the file was left alone; rewriting it with the
        // same content would still change this time.
        QCOMPARE(QFileInfo(file).lastModified(), changed);
    }

    // The file a migration leaves, byte for byte, and that it is written
    // once: one new file renamed into place, not one per key.
    void migratedBytes_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("only the marker")
            << QByteArray("[Quellin]\nInstall=Yes\n")
            << QByteArray("[Zantor]\nKivEnabled=0\nKivInterval=83\nSetPosition=0\n"
                          "SetPositionLeft=1050\nSetPositionTop=1335\nSize=0\nWinpos=0\n");
        // WexEnabled=1 turns the existing KivEnabled=0 into 1 where it stands, and missing keys
        // follow the section's last setting, before the blank line. Both Size lines stay, the last
        // one already being the default 0. The old section's comment survives although its header
        // goes, and added lines take the file's CRLF endings.
        QTest::newRow("comments, CRLF, duplicates")
            << Commented
            << QByteArray("; my settings\r\n\r\n; from the old version\r\n[Zantor]\r\n# sound\r\n"
                          "WaveFile=~/chimes/a;b.wav\r\nSize=1\r\nSize=0\r\nKivEnabled=1\r\n"
                          "KivInterval=@Invalid()\r\nSetPosition=0\r\nSetPositionLeft=1050\r\n"
                          "SetPositionTop=1335\r\nWinpos=0\r\n\r\n[Mine]\r\nX=\"q\" C:\\new\r\n");
        // Size=1 becomes 0 in its old place, ahead of WaveFile, and the six missing keys are added
        // after it in table order. The blank line between the sections is kept.
        QTest::newRow("the new section first, a section after the old one")
            << QByteArray("[Zantor]\nSize=1\nWaveFile=/a.wav\n\n[Quellin]\nInstall=Yes\n"
                          "WexInterval=200\nSetPositionLeft=\nWinpos=abc\n[Other]\nK=1\n")
            << QByteArray("[Zantor]\nSize=0\nWaveFile=/a.wav\nKivEnabled=0\nKivInterval=200\n"
                          "SetPosition=0\nSetPositionLeft=\nSetPositionTop=1335\nWinpos=abc\n"
                          "\n[Other]\nK=1\n");
        // Quotes and padding are dropped from the old values, so "40000" is written bare and " 1 "
        // becomes 1. KivInterval=500 turns into the default 83 because the old section has no
        // WexInterval.
        QTest::newRow("quoted and padded old values")
            << QByteArray("[Quellin]\nInstall=Yes\nSetPositionTop=\"40000\"\nSize= 1 \n"
                          "[Zantor]\nKivInterval=500\n")
            << QByteArray("[Zantor]\nKivInterval=83\nKivEnabled=0\nSetPosition=0\n"
                          "SetPositionLeft=1050\nSetPositionTop=40000\nSize=1\nWinpos=0\n");
    }
    void migratedBytes()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QTemporaryDir home;
        const QString file = home.filePath(QStringLiteral("Hoskel.conf"));
        // Written before the watch is set up, so that only what the tool does is counted.
        StoreFile::write(file, before);

        // Every file renamed into the folder while the tool runs. Both ends
        // of each rename are watched: the kernel would fold a run of equal
        // events into one.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(home.path()).constData(),
                                  IN_MOVED_FROM | IN_MOVED_TO)
                >= 0);
        const Run run = runTool(home.path());
        QStringList renamedIn;
        // The buffer is read as inotify_event structures, so it needs their alignment.
        alignas(inotify_event) char buffer[4096];
        // The kernel queued the events while the tool ran, so reading them afterwards is enough.
        // The descriptor does not block: once the queue is empty, read() returns -1 and the loop
        // ends.
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // The IN_MOVED_FROM events only separate the others in the queue and are not
                // collected.
                if (event->mask & IN_MOVED_TO)
                    renamedIn << QString::fromLocal8Bit(event->len > 0 ? event->name : "");
                // Events differ in length: the name follows the fixed part, and len counts its
                // padding too. Stepping by the structure's size alone would land inside a name.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        ::close(watch);

        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.output, QByteArray());
        QCOMPARE(StoreFile::contents(file), after);
        // One entry means one rename, although seven keys are written. Saving after each key would
        // list the name several times.
        QCOMPARE(renamedIn, QStringList{QStringLiteral("Hoskel.conf")});
    }

    // Lines of the old layout that cannot be read are kept in a copy of the
    // file, and the tool says where, on standard error only.
    void damagedStore()
    {
        QTemporaryDir home;
        const QString file = home.filePath(QStringLiteral("Hoskel.conf"));
        const QByteArray before = "[Quellin]\nInstall=Yes\nWexInterval=200\nbroken line\n";
        StoreFile::write(file, before);
        const Run run = runTool(home.path());
        QCOMPARE(run.exitCode, 0);
        // The end of the copy's name is not known beforehand, so it is found by pattern; exactly
        // one copy may exist.
        const QStringList copies =
            QDir(home.path()).entryList({QStringLiteral("Hoskel.conf.damaged-*")}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QVERIFY2(run.output.contains(home.filePath(copies[0]).toUtf8()), run.output.constData());
        // One unreadable line does not stop the migration: the old interval of 200 still arrives.
        QCOMPARE(StoreFile::entries(file).filter(QStringLiteral("KivInterval")),
                 QStringList{"Zantor/KivInterval=200"});
        QCOMPARE(StoreFile::contents(home.filePath(copies[0])), before);
    }

    // What a user may have at the store's place, given to the real tool: it
    // never blocks or runs out of memory, says what is wrong and where, and
    // a hand-written file keeps every line the migration does not change.
    void storeAsFound_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("says");  // on standard error; empty for nothing
        QTest::addColumn<QByteArray>("after"); // the file afterwards, when it is one

        QTest::newRow("FIFO") << "fifo" << 1 << QByteArray("名前付きパイプ") << QByteArray();
        QTest::newRow("link to /dev/zero") << "zero" << 1 << QByteArray("デバイス") << QByteArray();
        QTest::newRow("20 MB store") << "large" << 0 << QByteArray(".damaged-") << QByteArray();
        QTest::newRow("one byte over 1 MiB")
            << "over" << 0 << QByteArray(".damaged-") << QByteArray();
        // The migration cannot be saved, so the store must still hold its original bytes.
        QTest::newRow("full disk")
            << "full disk" << 1 << QByteArray("ディスクがいっぱい") << Commented;
        QTest::newRow("commented hand-written file")
            << "commented" << 0 << QByteArray()
            << QByteArray("; my settings\r\n\r\n; from the old version\r\n"
                          "[Zantor]\r\n# sound\r\nWaveFile=~/chimes/a;b.wav\r\n"
                          "Size=1\r\nSize=0\r\nKivEnabled=1\r\nKivInterval=@Invalid()\r\n"
                          "SetPosition=0\r\nSetPositionLeft=1050\r\nSetPositionTop=1335\r\n"
                          "Winpos=0\r\n\r\n[Mine]\r\nX=\"q\" C:\\new\r\n");
    }
    void storeAsFound()
    {
        QFETCH(QString, kind);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, says);
        QFETCH(QByteArray, after);
        QTemporaryDir home;
        const QString file = home.filePath(QStringLiteral("Hoskel.conf"));
        if (kind == u"fifo") {
            // Opening a FIFO for reading normally blocks until a writer appears, and there is none
            // here. A tool that simply opened its store would hang.
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (kind == u"zero") {
            // Reading /dev/zero brings no end of file, so reading it whole would use up memory.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file));
        } else if (kind == u"large") {
            StoreFile::write(file, "[Quellin]\nInstall=Yes\n" + QByteArray(20 << 20, ';') + '\n');
        } else if (kind == u"over") {
            // The comment line, a semicolon and 1048576 letters, is by itself one byte longer than
            // 1 MiB.
            StoreFile::write(file, "[Quellin]\nInstall=Yes\n;" + QByteArray(1 << 20, 'x') + '\n');
        } else {
            StoreFile::write(file, Commented);
        }
        QStringList prefix;
        if (kind == u"full disk") {
            // A trial run of a harmless command shows whether a private mount namespace can be
            // made. A missing unshare also gives a non-zero result and skips the row.
            if (QProcess::execute(QStringLiteral("unshare"),
                                  {QStringLiteral("-m"), QStringLiteral("true")})
                != 0)
                QSKIP("no private mount namespace here");
            // The script receives the folder as its first argument; runTool() appends the tool's
            // path after it.
            prefix = {QStringLiteral("bash"), QStringLiteral(WITH_FULL_DISK), home.path()};
        }
        QElapsedTimer timer;
        timer.start();
        const Run run = runTool(home.path(), prefix);
        // Shorter than the 30 seconds runTool() waits, so a run cut off there fails here with a
        // clear message.
        QVERIFY2(timer.elapsed() < 20000, "the tool hung"); // not a timing goal
        QCOMPARE(run.exitCode, exitCode);
        // A complaint must name the file as well as the problem; a row without one demands
        // complete silence.
        if (says.isEmpty())
            QCOMPARE(run.output, QByteArray());
        else
            QVERIFY2(run.output.contains(says) && run.output.contains(file.toUtf8()),
                     run.output.constData());
        // Rows with an empty value leave the content unchecked: a FIFO or a device cannot be
        // compared like a file, and the oversized stores are judged by exit code and message.
        if (!after.isEmpty())
            QCOMPARE(StoreFile::contents(file), after);
    }

    // Killed at any moment of its run, the tool leaves a whole file that it
    // finishes on its next run, exactly as one run unhindered would have;
    // nothing waits for the killed run and nothing of it is left lying about.
    void killedWhileMigrating()
    {
        // One undisturbed run provides both the result each later round must reach and the time
        // span from which the kills are drawn.
        QTemporaryDir uncut;
        const QString uncutFile = uncut.filePath(QStringLiteral("Hoskel.conf"));
        StoreFile::write(uncutFile, Commented);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runTool(uncut.path()).exitCode, 0);
        const qint64 runMs = timer.elapsed();
        const QByteArray migrated = StoreFile::contents(uncutFile);

        // The fixed seed repeats the same random sequence, but the moments still vary with the
        // measured length of the run.
        QRandomGenerator random(20261220);
        int midway = 0;
        qint64 longestNext = 0;
        for (int round = 0; round < 20; ++round) {
            QTemporaryDir home;
            const QString file = home.filePath(QStringLiteral("Hoskel.conf"));
            StoreFile::write(file, Commented);
            // Started by hand because runTool() returns only once the tool has ended, which leaves
            // no chance to kill it.
            QProcess tool;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
            env.insert(QStringLiteral("HOME"), home.path());
            env.remove(QStringLiteral("DISPLAY"));
            tool.setProcessEnvironment(env);
            tool.start(QStringLiteral(KIVREGM_PATH), {});
            QVERIFY(tool.waitForStarted());
            // The upper bound is exclusive, so the delay runs from 0 to runMs inclusive and may
            // also fall after the tool has finished.
            QTest::qWait(int(random.bounded(runMs + 1)));
            tool.kill();
            tool.waitForFinished();

            const QByteArray killed = StoreFile::contents(file);
            // Adds 1 when the file is neither untouched nor fully migrated. The count is only
            // reported, as timing decides how many kills land there.
            midway += killed != Commented && killed != migrated;
            QCOMPARE(SettingsStore(home.path()).check(), SettingsStore::Status::Ok);
            // The [Mine] section closes the file both before and after migration, so a file cut
            // short would lack this ending.
            QVERIFY2(killed.endsWith("[Mine]\r\nX=\"q\" C:\\new\r\n"), killed.constData());

            timer.start();
            const Run next = runTool(home.path());
            longestNext = std::max(longestNext, timer.elapsed());
            QCOMPARE(next.exitCode, 0);
            QCOMPARE(next.output, QByteArray());
            QCOMPARE(StoreFile::contents(file), migrated);
            // Hidden files are listed too, so a temporary file left by the killed run would show
            // up. The lock file is expected to remain.
            QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden),
                     (QStringList{"Hoskel.conf", "Hoskel.conf.lock"}));
        }
        qInfo("20 kills within a run of %lld ms, %d of them in the middle of the migration; "
              "longest next run %lld ms",
              runMs, midway, longestNext);
    }

    // A store the tool may not read or write: it stops, says so on standard
    // error, exits non-zero and leaves the old settings with their marker.
    void failingStore_data()
    {
        QTest::addColumn<QFile::Permissions>("fileMode");
        QTest::addColumn<QByteArray>("says");

        // Neither mode lets others write. With ReadOther the settings can be read and the failure
        // comes at writing, where the message names a key; without it the message is about
        // reading.
        const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther;
        QTest::newRow("folder and file read-only") << readable << QByteArray("KivEnabled");
        QTest::newRow("file unreadable")
            << (QFile::ReadOwner | QFile::WriteOwner) << QByteArray("読み取り");
    }
    void failingStore()
    {
        QFETCH(QFile::Permissions, fileMode);
        QFETCH(QByteArray, says);
        // No prefix at all skips the test, which is different from an empty one, with which the
        // tool is started directly.
        const auto prefix = Unprivileged::prefix();
        if (!prefix)
            QSKIP("running as root without an unprivileged user to switch to");
        QTemporaryDir home;
        // QTemporaryDir creates a folder open to its owner only, so another user could not even
        // reach the file without this.
        Unprivileged::letIn(home.path());
        const QString file = home.filePath(QStringLiteral("Hoskel.conf"));
        StoreFile::write(file, "[Quellin]\nInstall=Yes\nWexInterval=200\n[Zantor]\nSize=1\n");
        // Set after writing, because the mode is meant for the tool's run and not for the
        // preparation.
        QFile::setPermissions(file, fileMode);
        const QStringList before = StoreFile::entries(file);

        const Run run = runTool(home.path(), *prefix);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.output.startsWith("KivRegM: "), run.output.constData());
        QVERIFY2(run.output.contains(says), run.output.constData());
        QVERIFY(run.output.contains(file.toUtf8()));
        // With Install=Yes still in place, a later run can attempt the migration again.
        QCOMPARE(StoreFile::entries(file), before);
    }
};

// A QCoreApplication is enough here, since the test only starts processes and reads files, so it
// needs no display.
QTEST_GUILESS_MAIN(MigrateToolTest)
#include "MigrateToolTest.moc"
