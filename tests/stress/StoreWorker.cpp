// One user of the store, for the stress tests: run as its own process, it
// does one kind of work on the store in <folder> and reports on stdout.
//
//   store-worker clock <folder> <id> <ms>     writes its two position keys in one change
//   store-worker tight <folder> <ms>          writes one key as fast as it can
//   store-worker deleter <folder> <ms>        fills and deletes a section
//   store-worker migrator <folder> <ms> <KivRegM>   old settings, then the tool
//   store-worker reader <folder> <ms> <ids>   reads the clocks' keys
//   store-worker killee <folder>              writes until killed, "ack N" each
//   store-worker write <folder> <section> <key> <value>   exit code = status
//   store-worker hold <folder>                takes the lock, says "held", stops itself
//   store-worker editor <folder> <ms>         saves the file as an editor that renames does
//
// The timed workers end with one line:
//   ops=<n> max_ms=<longest operation> final=<last value written> errors=<n>
// and describe each error on stderr.

#include "settings/SettingsStore.h"
#include "settings/StoreLock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString App = QStringLiteral("Hoskel");

struct Tally {
    qint64 ops = 0;
    qint64 maxMs = 0;
    qint64 last = 0;
    int errors = 0;
    QElapsedTimer op;

    void start() { op.start(); }
    void done()
    {
        ++ops;
        maxMs = std::max(maxMs, op.elapsed());
    }
    void error(const QString &what)
    {
        ++errors;
        QTextStream(stderr) << what << Qt::endl;
    }
    int report() const
    {
        QTextStream(stdout) << "ops=" << ops << " max_ms=" << maxMs << " final=" << last
                            << " errors=" << errors << Qt::endl;
        return 0;
    }
};

bool ok(SettingsStore::Status s)
{
    return s == SettingsStore::Status::Ok;
}

int clock(SettingsStore &store, const QString &id, int ms)
{
    Tally t;
    QElapsedTimer run;
    run.start();
    const QByteArray top = "Top" + id.toLatin1();
    const QByteArray left = "Left" + id.toLatin1();
    const SettingKey topKey = SettingKey::number32(Keys::Current, top.constData(), 0);
    const SettingKey leftKey = SettingKey::number32(Keys::Current, left.constData(), 0);
    for (qint64 i = 1; run.elapsed() < ms; ++i) {
        t.start();
        // As the clock saves its place: both keys under one lock.
        if (!ok(store.writeTogether({{topKey, QString::number(i)}, {leftKey, QString::number(i)}})))
            t.error(QStringLiteral("write %1 failed").arg(i));
        t.done();
        t.last = i;
    }
    return t.report();
}

int tight(SettingsStore &store, int ms)
{
    Tally t;
    QElapsedTimer run;
    run.start();
    for (qint64 i = 1; run.elapsed() < ms; ++i) {
        t.start();
        if (!ok(store.writeSetting(App, QStringLiteral("Zantor"), QStringLiteral("Tight"),
                                   QString::number(i))))
            t.error(QStringLiteral("write %1 failed").arg(i));
        t.done();
        t.last = i;
    }
    return t.report();
}

// A delete removes every key, and a write after it brings back only itself.
int deleter(SettingsStore &store, int ms)
{
    Tally t;
    QElapsedTimer run;
    run.start();
    const QString doomed = QStringLiteral("Doomed");
    for (qint64 i = 1; run.elapsed() < ms; ++i) {
        const QString v = QString::number(i);
        t.start();
        store.writeSetting(App, doomed, QStringLiteral("A"), v);
        store.writeSetting(App, doomed, QStringLiteral("B"), v);
        if (!ok(store.deleteSection(App, doomed)))
            t.error(QStringLiteral("delete %1 failed").arg(i));
        store.writeSetting(App, doomed, QStringLiteral("C"), v);
        if (store.readSetting(App, doomed, QStringLiteral("A"), {}) != QString()
            || store.readSetting(App, doomed, QStringLiteral("B"), {}) != QString()
            || store.readSetting(App, doomed, QStringLiteral("C"), {}) != v)
            t.error(QStringLiteral("section after delete and write %1 is wrong").arg(i));
        if (!ok(store.deleteSection(App, doomed)))
            t.error(QStringLiteral("second delete %1 failed").arg(i));
        t.done();
        t.last = i;
    }
    return t.report();
}

int migrator(SettingsStore &store, const QString &folder, int ms, const QString &tool)
{
    Tally t;
    QElapsedTimer run;
    run.start();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder);
    env.insert(QStringLiteral("HOME"), folder);
    env.remove(QStringLiteral("DISPLAY"));
    for (qint64 i = 1; run.elapsed() < ms; ++i) {
        const QString interval = QString::number(20 + i % 981);
        t.start();
        store.writeSetting(App, QStringLiteral("Quellin"), QStringLiteral("Install"),
                           QStringLiteral("Yes"));
        store.writeSetting(App, QStringLiteral("Quellin"), QStringLiteral("WexInterval"), interval);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(tool, {});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            t.error(QStringLiteral("migration %1 failed: %2").arg(i).arg(p.readAllStandardError()));
        if (store.readSetting(App, QStringLiteral("Zantor"), QStringLiteral("KivInterval"), {})
            != interval)
            t.error(QStringLiteral("migration %1 did not carry the interval").arg(i));
        if (store.readSetting(App, QStringLiteral("Quellin"), QStringLiteral("Install"),
                              QStringLiteral("<gone>"))
            != u"<gone>")
            t.error(QStringLiteral("migration %1 left the old settings").arg(i));
        t.done();
        t.last = interval.toLongLong();
    }
    return t.report();
}

// Never a torn or unparsable file, and no clock's value ever goes back.
int reader(SettingsStore &store, int ms, const QStringList &ids)
{
    Tally t;
    QElapsedTimer run;
    run.start();
    QHash<QString, qint64> seen;
    while (run.elapsed() < ms) {
        t.start();
        if (store.check() != SettingsStore::Status::Ok)
            t.error(QStringLiteral("store did not parse"));
        for (const QString &id : ids) {
            for (const QString &key :
                 QStringList{QStringLiteral("Top") + id, QStringLiteral("Left") + id}) {
                const QString text =
                    store.readSetting(App, QStringLiteral("Zantor"), key, QStringLiteral("0"));
                bool isNumber = false;
                const qint64 v = text.toLongLong(&isNumber);
                if (!isNumber)
                    t.error(QStringLiteral("%1 holds \"%2\"").arg(key, text));
                else if (v < seen.value(key))
                    t.error(QStringLiteral("%1 went back from %2 to %3")
                                .arg(key)
                                .arg(seen.value(key))
                                .arg(v));
                else
                    seen[key] = v;
            }
        }
        t.done();
    }
    return t.report();
}

// Saves the file over and over as an editor does that keeps a backup by
// renaming: the file goes to <file>~, a new one is written at its name, the
// backup goes. It takes no lock, as editors take none.
int editor(SettingsStore &store, int ms)
{
    Tally t;
    QElapsedTimer run;
    run.start();
    const QByteArray file = QFile::encodeName(store.location());
    const QByteArray backup = file + '~';
    while (run.elapsed() < ms) {
        t.start();
        QFile in(store.location());
        const QByteArray text = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        in.close();
        if (::rename(file.constData(), backup.constData()) != 0)
            continue;
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, text.constData(), size_t(text.size())) != text.size())
            t.error(QStringLiteral("the editor could not save"));
        if (fd >= 0)
            ::close(fd);
        ::unlink(backup.constData());
        t.done();
    }
    return t.report();
}

[[noreturn]] void killee(SettingsStore &store)
{
    QTextStream out(stdout);
    // A value that changes length, so that a torn write would show.
    for (qint64 i = 1;; ++i) {
        store.writeSetting(App, QStringLiteral("Zantor"), QStringLiteral("Count"),
                           QString::number(i));
        store.writeSetting(App, QStringLiteral("Zantor"), QStringLiteral("WaveFile"),
                           QStringLiteral("/sounds/").repeated(1 + i % 50)
                               + QStringLiteral("chime.wav"));
        out << "ack " << i << Qt::endl;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 64;
    const QString mode = args.at(1);
    const QString folder = args.at(2);
    SettingsStore store(folder);
    if (mode == u"clock" && args.size() == 5)
        return clock(store, args.at(3), args.at(4).toInt());
    if (mode == u"tight" && args.size() == 4)
        return tight(store, args.at(3).toInt());
    if (mode == u"deleter" && args.size() == 4)
        return deleter(store, args.at(3).toInt());
    if (mode == u"migrator" && args.size() == 5)
        return migrator(store, folder, args.at(3).toInt(), args.at(4));
    if (mode == u"reader" && args.size() >= 4)
        return reader(store, args.at(3).toInt(), args.mid(4));
    if (mode == u"killee")
        killee(store);
    if (mode == u"editor" && args.size() == 4)
        return editor(store, args.at(3).toInt());
    if (mode == u"hold") {
        // As a program stopped in the middle of a change (Ctrl-Z, a debugger).
        StoreLock lock(store.location());
        QTextStream(stdout) << (lock.lock() ? "held" : "not held") << Qt::endl;
        ::raise(SIGSTOP);
        return 0;
    }
    if (mode == u"write" && args.size() == 6) {
        QString where;
        store.setFailureHandler(
            [&](SettingsStore::Status, const QString &location) { where = location; });
        const auto status = store.writeSetting(App, args.at(3), args.at(4), args.at(5));
        QTextStream(stdout) << where << Qt::endl;
        return int(status);
    }
    return 64;
}
