// The real clock on a real X display, started on whatever a user may have at
// the place of its settings file: it maps its window promptly, tells the user
// once where there is something to tell, ends when asked to, stays small, and
// leaves the file as it found it (or keeps a copy and writes a fresh one).

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Title = QStringLiteral("^Ｖｅｌｍｏｒａ$");

QString xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The clock's visible windows: its own and, while it tells something, the
// message box (which has the same title).
QStringList windows()
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), Title})
        .split(u'\n', Qt::SkipEmptyParts);
}

// Waits up to |ms| for at least |count| windows; the windows seen last.
QStringList waitForWindows(qsizetype count, int ms)
{
    QDeadlineTimer deadline(ms);
    QStringList seen = windows();
    while (seen.size() < count && !deadline.hasExpired()) {
        QTest::qWait(50);
        seen = windows();
    }
    return seen;
}

// A regular file's bytes; nothing for a FIFO or a device, which are not read.
QByteArray contents(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Resident memory of process |pid| in KiB; -1 when it cannot be read.
qint64 residentKiB(qint64 pid)
{
    const QByteArray status = contents(QStringLiteral("/proc/%1/status").arg(pid));
    const qsizetype at = status.indexOf("VmRSS:");
    if (at < 0)
        return -1;
    return status.mid(at + 6, status.indexOf('\n', at) - at - 6)
        .trimmed()
        .split(' ')[0]
        .toLongLong();
}

QStringList unprivileged()
{
    if (::geteuid() != 0)
        return {};
    return {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
            QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
            QStringLiteral("--")};
}

// A hand-written store: comments, blank lines, values the old programs
// would have cut or unquoted, duplicates, CRLF and a byte-order mark. The
// remembered place is off every screen, so the clock moves and, on the way
// out, saves the new place: the two lines of those keys change, no other.
const QByteArray HandWritten = "\xef\xbb\xbf; my clock\r\n\r\n[Zantor]\r\n# where it sits\r\n"
                               "SetPosition=1\r\nSetPositionTop=1500\r\n"
                               "SetPositionLeft=150000\r\n\r\n; sound\r\n"
                               "WaveFile=~/chimes/a;b.wav\r\nSize=1\r\nSize=0\r\n"
                               "[Mine]\r\nA=\"quoted\" C:\\new\\test.wav\r\n"
                               "B=@Variant(\\0\\0\\0\\x7f)\r\n";

// Whether |after| is |before| but for the values of the two position keys.
bool onlyThePlaceChanged(const QByteArray &before, const QByteArray &after)
{
    const QList<QByteArray> a = before.split('\n');
    const QList<QByteArray> b = after.split('\n');
    if (a.size() != b.size() || before == after)
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        const bool place =
            (a[i].startsWith("SetPositionTop=") && b[i].startsWith("SetPositionTop="))
            || (a[i].startsWith("SetPositionLeft=") && b[i].startsWith("SetPositionLeft="));
        if (!place || a[i].endsWith('\r') != b[i].endsWith('\r'))
            return false;
    }
    return true;
}

} // namespace

class StoreAsFoundTest : public QObject {
    Q_OBJECT
private slots:
    void start_data();
    void start();
};

void StoreAsFoundTest::start_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told"); // "box" at the start, "stderr" on the way out, or ""
    // "untouched", "moved aside" (renamed, not copied), "only the place"
    QTest::addColumn<QString>("after");

    QTest::newRow("FIFO") << "fifo"
                          << "box"
                          << "untouched";
    QTest::newRow("link to /dev/zero") << "zero"
                                       << "box"
                                       << "untouched";
    QTest::newRow("20 MB store") << "20 MB"
                                 << "box"
                                 << "moved aside";
    QTest::newRow("one byte over 1 MiB") << "1 MiB + 1"
                                         << "box"
                                         << "moved aside";
    QTest::newRow("exactly 1 MiB") << "1 MiB"
                                   << ""
                                   << "untouched";
    QTest::newRow("hand-written file") << "hand-written"
                                       << ""
                                       << "only the place";
    QTest::newRow("read-only store") << "read-only"
                                     << "stderr"
                                     << "untouched";
    QTest::newRow("full disk") << "full disk"
                               << "stderr"
                               << "untouched";
}

void StoreAsFoundTest::start()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    QFETCH(QString, after);

    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    QVERIFY(QDir().mkdir(config));
    const QString file = config + QStringLiteral("/Hoskel.conf");
    auto write = [&](const QByteArray &bytes) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    if (kind == u"full disk"
        && QProcess::execute(QStringLiteral("unshare"),
                             {QStringLiteral("-m"), QStringLiteral("true")})
               != 0)
        QSKIP("no private mount namespace here");
    QStringList prefix;
    if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (kind == u"zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file));
    } else if (kind == u"20 MB") {
        write("[Zantor]\nSize=1\n" + QByteArray(20 << 20, ';') + '\n');
    } else if (kind.startsWith(u"1 MiB")) {
        QByteArray bytes = "[Zantor]\nSize=1\n;" + QByteArray((1 << 20) - 18, 'x') + '\n';
        if (kind.endsWith(u"+ 1"))
            bytes.prepend('\n');
        write(bytes);
    } else {
        write(HandWritten);
        if (kind == u"read-only") {
            QVERIFY(QFile::setPermissions(file,
                                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner
                                                   | QFile::ExeOwner | QFile::ReadOther
                                                   | QFile::ExeOther);
            prefix = unprivileged();
        } else if (kind == u"full disk") {
            prefix = {QStringLiteral("bash"), QStringLiteral(WITH_FULL_DISK), config};
        }
    }
    const QByteArray before = contents(file);
    const QFileInfo beforeInfo(file);
    struct stat beforeStat {};
    ::lstat(QFile::encodeName(file).constData(), &beforeStat);

    QProcess clock;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    if (!prefix.isEmpty())
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    clock.setProcessEnvironment(env);
    const QStringList command = prefix + QStringList{QStringLiteral(ZANTOR_BINARY)};
    QElapsedTimer started;
    started.start();
    clock.start(command.first(), command.mid(1));
    QVERIFY(clock.waitForStarted());

    // It starts: no read of the file holds it up.
    QStringList seen = waitForWindows(1, 30000);
    QVERIFY2(!seen.isEmpty(), "the clock's window did not map");
    const qint64 mapMs = started.elapsed();
    // It tells at most once, and only where there is something to tell.
    seen = waitForWindows(2, told == u"box" ? 10000 : 1000);
    QCOMPARE(seen.size(), told == u"box" ? 2 : 1);
    const qint64 kib = prefix.isEmpty() ? residentKiB(clock.processId()) : -1;
    qInfo("%s: window after %lld ms, %lld KiB resident", qPrintable(kind), mapMs, kib);
    // What a clock needs on any store; reading a 20 MB file whole took 800 MB.
    QVERIFY2(kib < 256 * 1024, qPrintable(QString::number(kib)));
    if (told == u"box") {
        const QString box = waitForWindows(2, 0).last();
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), box});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QDeadlineTimer closed(10000);
        while (windows().size() > 1 && !closed.hasExpired())
            QTest::qWait(50);
        QTest::qWait(500); // nothing more to tell
        QCOMPARE(windows().size(), 1);
    }

    // It ends as a session's end asks it to, whatever it could not save.
    clock.terminate();
    QVERIFY2(clock.waitForFinished(15000), "SIGTERM did not end the clock");
    QCOMPARE(clock.exitStatus(), QProcess::NormalExit);
    QCOMPARE(clock.exitCode(), 0);
    const QByteArray errors = clock.readAllStandardError();
    if (told == u"stderr")
        QVERIFY2(errors.count("設定を保存できません") == 1, errors.constData());

    const QFileInfo afterInfo(file);
    QStringList copies = QDir(config).entryList({QStringLiteral("Hoskel.conf.damaged-*")},
                                                QDir::Files | QDir::Hidden);
    if (after == u"moved aside") {
        // The very file, under a new name; nothing written since, so the
        // store is not there until the first change.
        QCOMPARE(copies.size(), 1);
        struct stat moved {};
        QCOMPARE(::lstat(QFile::encodeName(config + u'/' + copies[0]).constData(), &moved), 0);
        QCOMPARE(moved.st_ino, beforeStat.st_ino);
        QCOMPARE(moved.st_size, beforeStat.st_size);
        QVERIFY(!afterInfo.exists());
        return;
    }
    QCOMPARE(afterInfo.isSymLink(), beforeInfo.isSymLink());
    QCOMPARE(afterInfo.isFile(), beforeInfo.isFile());
    if (after == u"untouched") {
        QCOMPARE(contents(file), before);
        QCOMPARE(copies, QStringList{});
    } else {
        QVERIFY2(onlyThePlaceChanged(before, contents(file)), contents(file).constData());
        QCOMPARE(copies, QStringList{});
    }
}

QTEST_GUILESS_MAIN(StoreAsFoundTest)
#include "tst_e2e_store.moc"
