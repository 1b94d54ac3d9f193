/*
 * Checks that a termination signal closes the window given to a TerminationWatcher, and that a
 * child process gets none of the descriptors opened along with the watcher. The first test raises
 * the signal in its own process and waits in the event loop for ClosingWindow to report its close
 * event. The second compares descriptors by what they point at, using openTargets() before and
 * after the watcher is made, and then asks a shell to list its own.
 */
#include "platform/TerminationWatcher.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <unistd.h>

namespace {

// What each open descriptor of this process points at ("socket:[1234]", a path...).
QSet<QString> openTargets(const QString &fdFolder)
{
    QSet<QString> targets;
    const QDir fds(fdFolder);
    for (const QString &name : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        char target[256];
        // readlink() writes no terminating zero, so the length must go along with the buffer. It
        // gives -1 for a descriptor closed since the listing, which is skipped.
        const ssize_t length =
            ::readlink(QFile::encodeName(fds.filePath(name)).constData(), target, sizeof target);
        if (length > 0)
            targets.insert(QString::fromLocal8Bit(target, length));
    }
    return targets;
}

class ClosingWindow : public QWidget {
    Q_OBJECT
signals:
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override
    {
        emit closing();
        QWidget::closeEvent(event);
    }
};

} // namespace

class TestTerminationWatcher : public QObject {
    Q_OBJECT
private slots:
    void signalClosesTheWindow_data();
    void signalClosesTheWindow();
    void childrenInheritNothing();
};

void TestTerminationWatcher::signalClosesTheWindow_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

void TestTerminationWatcher::signalClosesTheWindow()
{
    QFETCH(int, signal);
    ClosingWindow window;
    window.show();
    TerminationWatcher watcher(&window);
    QSignalSpy closing(&window, &ClosingWindow::closing);
    ::raise(signal);
    // wait() counts only signals that arrive while it runs the event loop, so the window must
    // close from there and not inside raise().
    QVERIFY2(closing.wait(5000), "the window was not closed within 5 s of the signal");
}

void TestTerminationWatcher::childrenInheritNothing()
{
    // The clock starts the desktop's settings programs; they must not get the
    // descriptors that carry its termination signals.
    const QSet<QString> before = openTargets(QStringLiteral("/proc/self/fd"));
    QWidget window;
    TerminationWatcher watcher(&window);
    const QSet<QString> ours = openTargets(QStringLiteral("/proc/self/fd")) - before;
    // With an empty set the loop at the end would check nothing and pass.
    QVERIFY2(!ours.isEmpty(), "the watcher opened no descriptor to look for");

    QProcess child;
    child.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("for f in /proc/$$/fd/*; do readlink \"$f\"; done")});
    QVERIFY2(child.waitForFinished(10000), "the child did not list its descriptors within 10 s");
    const QStringList inherited =
        QString::fromLocal8Bit(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The text for a socket or pipe holds its inode number, so a match means the same object,
    // whatever its descriptor number in the child.
    for (const QString &target : ours)
        QVERIFY2(!inherited.contains(target), qPrintable(u"the child inherited " % target));
}

QTEST_MAIN(TestTerminationWatcher)
#include "tst_terminationwatcher.moc"
