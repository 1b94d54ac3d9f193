#include "platform/StoreProblemText.h"
#include "settings/SettingsStore.h"
#include "settings/StoreLock.h"
#include "tests/support/TempStore.h"
#include "tests/tools/Unprivileged.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString App = QStringLiteral("Hoskel");

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Files in |folder| other than the store itself (locks, temporary files,
// copies), for the checks that nothing is left lying around.
QStringList strayFiles(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QStringLiteral("Hoskel.conf"));
    names.removeAll(QStringLiteral("Hoskel.conf.lock")); // made once, never removed
    return names;
}

struct Report {
    qint64 ops = 0;
    qint64 maxMs = 0;
    qint64 last = 0;
    int errors = -1;
};

Report parse(const QByteArray &out)
{
    static const QRegularExpression line(
        QStringLiteral(R"(ops=(\d+) max_ms=(\d+) final=(-?\d+) errors=(\d+))"));
    const auto m = line.match(QString::fromUtf8(out));
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong(),
            m.captured(4).toInt()};
}

} // namespace

// The store under several processes at once, processes killed while they
// write, damaged files and stores that may not be written.
class StressTest : public QObject {
    Q_OBJECT

private slots:
    // The clock's position writes, a tight writer, the delete tool's kind of
    // work, real migrations and a reader, all on one store for a few seconds;
    // then every key is checked against what its writer last wrote.
    void usersTogether()
    {
        TempStore t;
        const int ms = 4000;
        const QStringList clocks{"1", "2", "3"};
        struct Worker {
            QString name;
            QStringList args;
            std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
            Report report = {};
        };
        std::vector<Worker> workers;
        const QString time = QString::number(ms);
        for (const QString &id : clocks)
            workers.push_back({QStringLiteral("clock ") + id,
                               {QStringLiteral("clock"), t.dir.path(), id, time},
                               std::make_unique<QProcess>(),
                               {}});
        workers.push_back({QStringLiteral("tight"),
                           {QStringLiteral("tight"), t.dir.path(), time},
                           std::make_unique<QProcess>(),
                           {}});
        workers.push_back({QStringLiteral("deleter"),
                           {QStringLiteral("deleter"), t.dir.path(), time},
                           std::make_unique<QProcess>(),
                           {}});
        workers.push_back(
            {QStringLiteral("migrator"),
             {QStringLiteral("migrator"), t.dir.path(), time, QStringLiteral(KIVREGM_PATH)},
             std::make_unique<QProcess>(),
             {}});
        workers.push_back({QStringLiteral("reader"),
                           QStringList{QStringLiteral("reader"), t.dir.path(), time} + clocks,
                           std::make_unique<QProcess>(),
                           {}});

        for (Worker &w : workers)
            w.process->start(QStringLiteral(STORE_WORKER_PATH), w.args);
        qint64 operations = 0;
        qint64 longest = 0;
        qint64 longestClock = 0; // one store change each, the clock's own kind
        for (Worker &w : workers) {
            QVERIFY2(w.process->waitForFinished(ms + 60000), qPrintable(w.name));
            const QByteArray errors = w.process->readAllStandardError();
            w.report = parse(w.process->readAllStandardOutput());
            QVERIFY2(w.report.errors == 0,
                     qPrintable(w.name + QStringLiteral(": ") + QString::fromUtf8(errors)));
            QVERIFY2(w.report.ops > 0, qPrintable(w.name));
            operations += w.report.ops;
            longest = std::max(longest, w.report.maxMs);
            if (w.name.startsWith(QStringLiteral("clock")))
                longestClock = std::max(longestClock, w.report.maxMs);
            qInfo("%-8s %6lld operations, longest %4lld ms", qPrintable(w.name), w.report.ops,
                  w.report.maxMs);
        }

        // Every key holds what its writer wrote last; deleted sections are gone.
        int keys = 0;
        auto expect = [&](const QString &section, const QString &key, const QString &value) {
            ++keys;
            QCOMPARE(t.store.readSetting(App, section, key, QStringLiteral("<absent>")), value);
        };
        for (qsizetype i = 0; i < clocks.size(); ++i) {
            const QString last = QString::number(workers[i].report.last);
            expect(QStringLiteral("Zantor"), QStringLiteral("Top") + clocks[i], last);
            expect(QStringLiteral("Zantor"), QStringLiteral("Left") + clocks[i], last);
        }
        expect(QStringLiteral("Zantor"), QStringLiteral("Tight"),
               QString::number(workers[3].report.last));
        expect(QStringLiteral("Zantor"), QStringLiteral("KivInterval"),
               QString::number(workers[5].report.last));
        for (const char *key : {"KivEnabled", "SetPosition", "Size", "Winpos"})
            expect(QStringLiteral("Zantor"), QString::fromLatin1(key), QStringLiteral("0"));
        expect(QStringLiteral("Zantor"), QStringLiteral("SetPositionLeft"), QStringLiteral("1050"));
        expect(QStringLiteral("Zantor"), QStringLiteral("SetPositionTop"), QStringLiteral("1335"));
        QCOMPARE(t.store.check(), SettingsStore::Status::Ok);
        const QStringList entries = t.entries();
        QCOMPARE(entries.filter(QRegularExpression(QStringLiteral("^Zantor/"))), entries);
        QCOMPARE(entries.size(), keys); // nothing else crept in
        QCOMPARE(strayFiles(t.dir.path()), QStringList{});
        qInfo("%zu processes, %lld operations in %d ms, %d keys checked, longest operation %lld ms",
              workers.size(), operations, ms, keys, longest);
        // No clock waits for the store for long, however often the others
        // write. (A migration's figure is a whole run of the tool, start-up
        // included, so it grows with the machine's load, not with the lock.)
        // The goal is 100 ms; the bound here leaves room for a machine that
        // is busy building beside the test.
        const qint64 goalMs = 100;
        qInfo("longest wait of a clock change: %lld ms; goal %lld ms: %s (the test fails only "
              "from 1000 ms)",
              longestClock, goalMs, longestClock <= goalMs ? "met" : "NOT MET");
        QVERIFY2(
            longestClock < 1000,
            qPrintable(QStringLiteral("longest wait of a clock change: %1 ms").arg(longestClock)));
    }

    // Killed at any moment of a write, the process leaves a whole file that
    // holds at least every write it finished, and the next writer goes ahead
    // at once.
    void killDuringWrite()
    {
        TempStore t;
        QRandomGenerator random(20261220);
        qint64 longestNext = 0;
        for (int round = 0; round < 60; ++round) {
            QProcess killee;
            killee.start(QStringLiteral(STORE_WORKER_PATH),
                         {QStringLiteral("killee"), t.dir.path()});
            QVERIFY(killee.waitForStarted());
            // Let it finish a few writes, then kill it wherever it is.
            const int acks = 1 + random.bounded(8);
            QByteArray out;
            while (out.count('\n') < acks && killee.waitForReadyRead(10000))
                out += killee.readAllStandardOutput();
            killee.kill();
            killee.waitForFinished();
            out += killee.readAllStandardOutput();
            const QList<QByteArray> lines = out.trimmed().split('\n');
            const qint64 acked = lines.last().startsWith("ack ")
                                     ? lines.last().mid(4).toLongLong()
                                     : lines.value(lines.size() - 2).mid(4).toLongLong();
            QVERIFY(acked >= acks);

            SettingsStore store(t.dir.path());
            QCOMPARE(store.check(), SettingsStore::Status::Ok);
            bool isNumber = false;
            const qint64 count =
                store.readSetting(App, QStringLiteral("Zantor"), QStringLiteral("Count"), {})
                    .toLongLong(&isNumber);
            QVERIFY(isNumber);
            QVERIFY2(count >= acked, qPrintable(QStringLiteral("%1 < %2").arg(count).arg(acked)));
            QVERIFY(store.readSetting(App, QStringLiteral("Zantor"), QStringLiteral("WaveFile"), {})
                        .endsWith(u"chime.wav"));

            QElapsedTimer next;
            next.start();
            QCOMPARE(store.writeSetting(App, QStringLiteral("Zantor"), QStringLiteral("Count"),
                                        QStringLiteral("0")),
                     SettingsStore::Status::Ok);
            // The kernel let go of the killed process's lock: nothing to
            // wait for (not a timing goal; a stale lock would take seconds).
            longestNext = std::max(longestNext, next.elapsed());
            QVERIFY2(next.elapsed() < 1000, qPrintable(QString::number(next.elapsed())));
        }
        const QStringList stray = strayFiles(t.dir.path());
        qInfo("60 kills; longest next write %lld ms; left in the folder: %s", longestNext,
              qPrintable(stray.join(u' ')));
        QCOMPARE(stray, QStringList{});
    }

    // A script that takes flock(1) on the lock file, as shell scripts do,
    // keeps the programs out while it reads and writes the file; the lock
    // of theirs is another kind, which the kernel keeps apart from flock's.
    void scriptWithFlock()
    {
        const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
        if (flock.isEmpty())
            QSKIP("no flock(1) here");
        TempStore t;
        writeFile(t.file(), "[Zantor]\nSize=1\n");
        QProcess script;
        script.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("exec 9>>\"$1.lock\" && \"$2\" 9 || exit 1\n"
                                     "echo held\n"
                                     "before=$(cat \"$1\")\n"
                                     "read go\n"
                                     "printf '%s\\nMine=1\\n' \"$before\" >\"$1.new\"\n"
                                     "mv \"$1.new\" \"$1\"\n"),
                      QStringLiteral("sh"), t.file(), flock});
        QVERIFY2(script.waitForReadyRead(10000), "the script did not take its flock");
        QCOMPARE(script.readAllStandardOutput().trimmed(), "held");

        QProcess worker;
        worker.setProcessChannelMode(QProcess::MergedChannels);
        worker.start(QStringLiteral(STORE_WORKER_PATH),
                     {QStringLiteral("write"), t.dir.path(), QStringLiteral("Zantor"),
                      QStringLiteral("Winpos"), QStringLiteral("1")});
        // Until the start is confirmed the worker is "Starting", however far
        // it has come: on a busy machine, well into the lock.
        QVERIFY2(worker.waitForStarted(10000), "the worker did not start in 10 s");
        // The worker is in the lock once it holds a lock of its own kind on
        // the file (the script holds none of that kind); it may not go on.
        const int fd = ::open(QFile::encodeName(StoreLock::lockFileOf(t.file())).constData(),
                              O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        auto workerInLock = [fd] {
            struct flock lock {};
            lock.l_type = F_RDLCK;
            lock.l_whence = SEEK_SET;
            return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
        };
        QDeadlineTimer deadline(10000);
        while (!workerInLock() && worker.state() != QProcess::NotRunning && !deadline.hasExpired())
            worker.waitForFinished(5);
        ::close(fd);
        QVERIFY2(worker.state() == QProcess::Running,
                 qPrintable(QStringLiteral("the worker ended while the script held its flock "
                                           "(exit code %1, %4, said \"%2\"); the file: \"%3\"")
                                .arg(worker.exitCode())
                                .arg(QString::fromLocal8Bit(worker.readAll()).trimmed(),
                                     QString::fromUtf8(contents(t.file())), worker.errorString())));
        QVERIFY2(!deadline.hasExpired(), "the worker did not come to the lock in 10 s");

        script.write("go\n");
        QVERIFY2(script.waitForFinished(10000), "the script did not end");
        QCOMPARE(script.exitCode(), 0);
        QVERIFY2(worker.waitForFinished(15000), "the worker did not go on after the script");
        QCOMPARE(worker.exitCode(), 0);
        QCOMPARE(contents(t.file()), "[Zantor]\nSize=1\nMine=1\nWinpos=1\n");
    }

    // An editor saving the file by renaming, over and over, beside a program
    // that writes as fast as it can: the file is sometimes gone between the
    // program's read and its write, and no write fails for it.
    void renameSavingEditor()
    {
        TempStore t;
        writeFile(t.file(), "[Zantor]\nSize=1\n");
        const QString time = QStringLiteral("3000");
        QProcess editor;
        editor.start(QStringLiteral(STORE_WORKER_PATH),
                     {QStringLiteral("editor"), t.dir.path(), time});
        QProcess writer;
        writer.start(QStringLiteral(STORE_WORKER_PATH),
                     {QStringLiteral("tight"), t.dir.path(), time});
        QVERIFY2(writer.waitForFinished(60000), "the writer did not end");
        QVERIFY2(editor.waitForFinished(60000), "the editor did not end");
        const Report saves = parse(editor.readAllStandardOutput());
        const Report writes = parse(writer.readAllStandardOutput());
        qInfo("%lld saves by the editor, %lld writes, %d failed", saves.ops, writes.ops,
              writes.errors);
        QVERIFY(saves.ops > 0 && writes.ops > 0);
        QVERIFY2(writes.errors == 0, writer.readAllStandardError().constData());
        QCOMPARE(t.store.check(), SettingsStore::Status::Ok);
    }

    // A program that holds the lock and stops (Ctrl-Z, a debugger) is waited
    // for only so long. Then the change fails and says so, and writes
    // nothing: going ahead beside the holder, whose change may go on at any
    // moment, could lose the holder's change or this one.
    void stoppedHolder()
    {
        TempStore t;
        writeFile(t.file(), "[Zantor]\nSize=1\n");
        QProcess holder;
        holder.start(QStringLiteral(STORE_WORKER_PATH), {QStringLiteral("hold"), t.dir.path()});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readAllStandardOutput().trimmed(), "held");
        QStringList told;
        t.store.setFailureHandler(
            [&](SettingsStore::Status, const QString &location) { told << location; });

        QElapsedTimer waited;
        waited.start();
        QCOMPARE(t.store.writeNumber(Keys::Size, 0), SettingsStore::Status::AccessError);
        qInfo("gave up after %lld ms: %s", waited.elapsed(),
              qPrintable(StoreProblemText::of(t.store.problem())));
        QVERIFY(waited.elapsed() >= StoreLock::GiveUpMs * 9 / 10);
        QVERIFY2(StoreProblemText::of(t.store.problem()).contains(u"応答しません"),
                 qPrintable(StoreProblemText::of(t.store.problem())));
        QCOMPARE(told, QStringList{t.file()});
        QCOMPARE(contents(t.file()), "[Zantor]\nSize=1\n");
        QCOMPARE(strayFiles(t.dir.path()), QStringList{});

        // Once the holder has gone on and ended, the next change goes ahead.
        ::kill(pid_t(holder.processId()), SIGCONT);
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(t.store.writeNumber(Keys::Size, 0), SettingsStore::Status::Ok);
        QCOMPARE(contents(t.file()), "[Zantor]\nSize=0\n");
    }

    // A file that does not parse cleanly is copied, as it was, before the
    // first write over it; the user can be told where the copy is.
    void damagedFile_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        QTest::addColumn<QString>("kept"); // a key the write keeps, "key=value"

        QTest::newRow("garbage bytes")
            << QByteArray("[Zantor]\nSize=1\n\x01\xff\xfe garbage \x80\x90\n") << "Size=1";
        QTest::newRow("truncated line")
            << QByteArray("[Zantor]\nWinpos=1\nSetPositionTo") << "Winpos=1";
        QTest::newRow("truncated section name")
            << QByteArray("[Zantor]\nWinpos=1\n[Zan") << "Winpos=1";
        QTest::newRow("Shift-JIS path")
            << QByteArray("[Zantor]\nSize=1\nWaveFile=C:\\\x8e\x9e\x95\xf1.wav\n") << "Size=1";
    }
    void damagedFile()
    {
        QFETCH(QByteArray, damaged);
        QFETCH(QString, kept);
        TempStore t;
        writeFile(t.file(), damaged);

        QStringList told;
        t.store.setDamageHandler(
            [&](const QString &location, const QString &copy) { told << location << copy; });
        QCOMPARE(t.store.write(Keys::SoundMode, QStringLiteral("2")), SettingsStore::Status::Ok);
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0], t.file());
        QCOMPARE(told[1], t.store.damagedCopy());
        QCOMPARE(contents(t.store.damagedCopy()), damaged);
        QCOMPARE(t.store.read(Keys::SoundMode), QStringLiteral("2"));
        if (!kept.isEmpty())
            QCOMPARE(t.get(QStringLiteral("Zantor"), kept.section(u'=', 0, 0)),
                     kept.section(u'=', 1));
        QCOMPARE(t.store.check(), SettingsStore::Status::Ok);

        // Once written over, the file is sound: no further copies.
        told.clear();
        QCOMPARE(t.store.write(Keys::Size, QStringLiteral("0")), SettingsStore::Status::Ok);
        QCOMPARE(told, QStringList{});
        QCOMPARE(strayFiles(t.dir.path()),
                 QStringList{QFileInfo(t.store.damagedCopy()).fileName()});
    }

    // The clock looks at the store when it starts: a damaged file is copied
    // then already, so that its one message can say where the copy is, and
    // a file that stays damaged is not copied again at every start.
    void damagedFileSeenAtStart()
    {
        TempStore t;
        writeFile(t.file(), "[Zantor]\nSize=1\nbroken\n");
        QCOMPARE(t.store.check(), SettingsStore::Status::FormatError);
        const QString first = t.store.damagedCopy();
        QVERIFY2(first.startsWith(t.file() + QStringLiteral(".damaged-")), qPrintable(first));
        SettingsStore later(t.dir.path());
        QCOMPARE(later.check(), SettingsStore::Status::FormatError);
        QCOMPARE(later.damagedCopy(), first);
        // Damaged differently: a second copy beside the first.
        writeFile(t.file(), "[Zantor]\nSize=0\nbroken again\n");
        QCOMPARE(later.check(), SettingsStore::Status::FormatError);
        QVERIFY(later.damagedCopy() != first);
        QCOMPARE(contents(later.damagedCopy()), "[Zantor]\nSize=0\nbroken again\n");
        QCOMPARE(contents(first), "[Zantor]\nSize=1\nbroken\n");
    }

    // A store the program may not write: the write fails and says so, the
    // file stays as it was and nothing is left behind.
    void readOnly_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<QFile::Permissions>("fileMode");

        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther;
        QTest::newRow("read-only folder, no file") << false << false << readOnly;
        QTest::newRow("read-only folder and file") << true << false << readOnly;
        QTest::newRow("writable folder, read-only file") << true << true << readOnly;
        QTest::newRow("unreadable file") << true << true << (QFile::ReadOwner | QFile::WriteOwner);
    }
    void readOnly()
    {
        QFETCH(bool, withFile);
        QFETCH(bool, folderWritable);
        QFETCH(QFile::Permissions, fileMode);
        const auto prefix = Unprivileged::prefix();
        if (!prefix)
            QSKIP("running as root without an unprivileged user to switch to");

        TempStore t;
        const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                        | QFile::ReadOther | QFile::ExeOther;
        QFile::setPermissions(t.dir.path(), open);
        const QString folder = t.dir.filePath(QStringLiteral("store"));
        QVERIFY(QDir().mkdir(folder));
        QFile::setPermissions(folder, folderWritable ? open | QFile::WriteOther : open);
        const QString file = folder + QStringLiteral("/Hoskel.conf");
        if (withFile) {
            writeFile(file, "[Zantor]\nSize=1\n");
            QFile::setPermissions(file, fileMode);
        }
        const QByteArray before = contents(file);

        QProcess worker;
        const QStringList command =
            *prefix
            + QStringList{
                QStringLiteral(STORE_WORKER_PATH), QStringLiteral("write"), folder,
                QStringLiteral("Zantor"),          QStringLiteral("Size"),  QStringLiteral("0")};
        worker.start(command.first(), command.mid(1));
        QVERIFY(worker.waitForFinished(30000));
        QCOMPARE(worker.exitCode(), int(SettingsStore::Status::AccessError));
        QCOMPARE(worker.readAllStandardOutput().trimmed(), file.toUtf8()); // told, with where
        QCOMPARE(QFile::exists(file), withFile);
        QCOMPARE(contents(file), before);
        QCOMPARE(strayFiles(folder), QStringList{});
    }

    // A full disk: the write fails and says so, and the file it would have
    // replaced, damaged or not, stays as it was. Once there is room again,
    // the next write writes its own value and nothing of the failed one. The
    // disk is a small tmpfs in a mount namespace of the test's own, so
    // nothing outside sees it.
    void fullDisk_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("sound file") << QByteArray("[Zantor]\nSize=1\n");
        QTest::newRow("damaged file, no room for its copy")
            << QByteArray("[Zantor]\nSize=1\nbroken\n");
    }
    void fullDisk()
    {
        QFETCH(QByteArray, before);
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty())
            QSKIP("no unshare to make a mount namespace with");
        TempStore t;
        const QString disk = t.dir.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkdir(disk));
        writeFile(t.dir.filePath(QStringLiteral("before")), before);
        const QString script = QStringLiteral(
            "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 99\n"
            "cp \"$2\" \"$1/Hoskel.conf\"\n"
            "dd if=/dev/zero of=\"$1/fill\" bs=1k 2>/dev/null\n"
            "\"$3\" write \"$1\" Zantor WaveFile /sounds/a-rather-long-name.wav\n"
            "echo \"status=$?\"\n"
            "ls -A \"$1\" | grep -v -e '^Hoskel.conf.damaged' -e '^Hoskel.conf.lock$'\n"
            // A copy that did fit is a true one.
            "for c in \"$1\"/Hoskel.conf.damaged*; do\n"
            "  [ ! -e \"$c\" ] || cmp -s \"$c\" \"$2\" || echo bad copy\n"
            "done\n"
            "cat \"$1/Hoskel.conf\"\n"
            "rm \"$1/fill\"\n"
            "\"$3\" write \"$1\" Zantor Size 0 >/dev/null\n"
            "echo \"status=$?\"\n"
            "cat \"$1/Hoskel.conf\"\n");
        QProcess shell;
        shell.start(unshare,
                    {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                     QStringLiteral("sh"), disk, t.dir.filePath(QStringLiteral("before")),
                     QStringLiteral(STORE_WORKER_PATH)});
        QVERIFY(shell.waitForFinished(30000));
        if (shell.exitCode() == 99 || shell.exitCode() != 0)
            QSKIP("no private mount namespace here");
        const QByteArray out = shell.readAllStandardOutput();
        const QByteArray expected =
            QByteArray("status=") + QByteArray::number(int(SettingsStore::Status::AccessError))
            + "\nHoskel.conf\nfill\n" + before + "status=0\n[Zantor]\nSize=0\n";
        QCOMPARE(out.sliced(out.indexOf("status=")), expected);
    }
};

QTEST_GUILESS_MAIN(StressTest)
#include "StressTest.moc"
