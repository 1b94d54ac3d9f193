#include "clock/ClockForm.h"
#include "dialogs/SetTimeSignal.h"
#include "dialogs/SoundFileDialog.h"
#include "platform/SystemTimeSource.h"
#include "tests/support/FakeSoundPlayer.h"
#include "tests/support/FakeUserMessages.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/FindByName.h"
#include "tests/support/TempStore.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

// A sound file that never answers, on a FUSE mount of the test's own
// (tests/support/hung-mount.py): the chooser's preview waits for it while the
// clock behind the modal dialogs goes on ticking, and the program ends
// without waiting for it.
class HungFileTest : public QObject {
    Q_OBJECT

    // Where the user-interface thread itself blocks on the mount (the fault
    // these tests catch), no wait of its own can end: this thread ends the
    // mount after a while, which lets the blocked open fail, so the test
    // fails instead of hanging.
    class Watchdog {
    public:
        Watchdog(qint64 serverPid, int seconds)
            : m_thread([this, serverPid, seconds] {
                std::unique_lock lock(m_mutex);
                if (!m_disarmed.wait_for(lock, std::chrono::seconds(seconds),
                                         [this] { return m_done; })) {
                    std::fprintf(stderr, "the mount was ended after %d s: the test hung on it\n",
                                 seconds);
                    m_fired = true;
                    ::kill(pid_t(serverPid), SIGKILL);
                }
            })
        {}
        ~Watchdog()
        {
            {
                std::lock_guard lock(m_mutex);
                m_done = true;
            }
            m_disarmed.notify_all();
            m_thread.join();
        }
        // The mount had to be ended: something waited on it.
        bool fired() const { return m_fired; }

    private:
        std::atomic<bool> m_fired = false;
        std::mutex m_mutex;
        std::condition_variable m_disarmed;
        bool m_done = false;
        std::thread m_thread;
    };

    QTemporaryDir m_dir;
    std::unique_ptr<Watchdog> m_watchdog;
    QString m_mount;
    QString m_log;
    QProcess m_server;

    // The FUSE server has an open of |path| waiting: the read is in the
    // kernel, and stays there.
    bool openWaits(const char *path, int ms)
    {
        return QTest::qWaitFor(
            [&] {
                QFile log(m_log);
                return log.open(QIODevice::ReadOnly)
                       && log.readAll().contains(QByteArray(QByteArray("open ") + path));
            },
            ms);
    }

private slots:
    void init();
    void cleanup();
    void clockTicksWhileThePreviewWaits();
    void programEndsWithoutTheRead();
};

void HungFileTest::init()
{
    QVERIFY(m_dir.isValid());
    m_mount = m_dir.filePath(QStringLiteral("mount"));
    m_log = m_dir.filePath(QStringLiteral("opens.log"));
    QFile::remove(m_log);
    QVERIFY(QDir().mkpath(m_mount));
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(VELMORA_HUNG_MOUNT), m_mount, QStringLiteral("-f"), m_log});
    m_server.waitForStarted(10000);
    // The mount answers a stat at once; only an open hangs.
    const bool mounted = QTest::qWaitFor(
        [&] {
            return m_server.state() != QProcess::Running
                   || QFileInfo::exists(m_mount + QStringLiteral("/hung.wav"));
        },
        10000);
    if (!mounted || m_server.state() != QProcess::Running) {
        const QByteArray said = m_server.readAll();
        m_server.kill();
        m_server.waitForFinished(5000);
        QSKIP(qPrintable(QStringLiteral("no FUSE mount could be made here (python3-fuse, "
                                        "/dev/fuse): %1")
                             .arg(QString::fromLocal8Bit(said).trimmed())));
    }
    m_watchdog = std::make_unique<Watchdog>(m_server.processId(), 40);
}

void HungFileTest::cleanup()
{
    m_watchdog.reset();
    // Killing the server ends the mount, and every open waiting on it fails.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.kill();
        QVERIFY2(m_server.waitForFinished(5000), "the FUSE server did not end");
    }
    QProcess unmount;
    unmount.start(QStringLiteral("fusermount"), {QStringLiteral("-uz"), m_mount});
    unmount.waitForFinished(5000);
}

// The user's path: the clock's menu, 時報設定, 参照, the file's name typed.
void HungFileTest::clockTicksWhileThePreviewWaits()
{
    const QString hung = m_mount + QStringLiteral("/hung.wav");
    QTemporaryDir other;
    const QString good = other.filePath(QStringLiteral("good.wav"));
    QVERIFY(QFile::copy(QStringLiteral(VELMORA_GOOD_WAV), good));

    TempStore temp;
    temp.put("Zantor", {{"SoundMode", "2"}, {"WaveFile", hung}});
    SystemTimeSource time;
    FakeWindowSystem windows;
    FakeSoundPlayer sound;
    FakeUserMessages messages;
    ClockForm clock(ClockForm::Services{temp.store, time, windows, sound, messages, [] {}});
    clock.formLoad();
    clock.show();
    QLabel *timeLabel = findByName<QLabel>(&clock, "TimeLBL");

    struct Seen {
        bool chooser = false;
        bool openWaits = false;
        QStringList times;      // the clock's text, each change while the open waits
        bool stillHung = false; // the mount still hung when the times were seen
        QString name, format;
        bool playWhileWaiting = true;
        QString goodFormat; // a file chosen after it
    } seen;

    QTimer::singleShot(0, this, [&] {
        auto *timeSignal = qobject_cast<SetTimeSignal *>(QApplication::activeModalWidget());
        if (!timeSignal)
            return;
        QTimer::singleShot(0, this, [&] {
            auto *chooser = qobject_cast<SoundFileDialog *>(QApplication::activeModalWidget());
            seen.chooser = chooser != nullptr;
            if (!chooser)
                return;
            auto *nameBox = findByName<QLineEdit>(chooser, "fileNameEdit");
            nameBox->setFocus();
            nameBox->clear();
            QTest::keyClicks(nameBox, QStringLiteral("hung.wav"));
            seen.openWaits = openWaits("/hung.wav", 10000);
            // Three different texts: two new seconds, one after the other.
            seen.times << timeLabel->text();
            (void)QTest::qWaitFor(
                [&] {
                    if (timeLabel->text() != seen.times.last())
                        seen.times << timeLabel->text();
                    return seen.times.size() >= 3;
                },
                10000);
            seen.stillHung = !m_watchdog->fired();
            auto *format = findByName<QLabel>(chooser, "previewFormat");
            (void)QTest::qWaitFor([&] { return !format->text().isEmpty(); }, 5000);
            seen.name = findByName<QLabel>(chooser, "previewName")->text();
            seen.format = format->text();
            seen.playWhileWaiting = findByName<QPushButton>(chooser, "previewPlay")->isEnabled();
            // Another file is shown at once, the hung read notwithstanding.
            nameBox->setText(good);
            (void)QTest::qWaitFor([&] { return format->text().contains(u"Hz"); }, 5000);
            seen.goodFormat = format->text();
            chooser->reject();
        });
        findByName<QPushButton>(timeSignal, "cmdReferTo")->click();
        findByName<QPushButton>(timeSignal, "cmdCancel")->click();
    });
    findByName<QAction>(&clock, "mnuTSigSet")->trigger();

    qInfo("the clock while the open of hung.wav waited: %s",
          qPrintable(seen.times.join(QStringLiteral(", "))));
    QVERIFY2(seen.chooser, "the chooser did not open from 時報設定's 参照");
    QVERIFY2(seen.openWaits, "the open of hung.wav never reached the FUSE server");
    QVERIFY2(seen.stillHung, "the clock waited for the mount: it ticked only once it was ended");
    QVERIFY2(seen.times.size() >= 3,
             qPrintable(QStringLiteral("the clock's second stood still while the preview "
                                       "waited: %1")
                            .arg(seen.times.join(u", "))));
    QCOMPARE(seen.name, QStringLiteral("hung.wav"));
    QCOMPARE(seen.format, QStringLiteral("読み込み中…"));
    QVERIFY2(!seen.playWhileWaiting, "再生 was enabled before the file's facts came");
    QVERIFY2(
        seen.goodFormat.contains(u"Hz"),
        qPrintable(
            QStringLiteral("a good file after the hung one showed \"%1\"").arg(seen.goodFormat)));
}

// The program, asked to end while a read waits on the mount, runs its end
// and its main thread is gone; the kernel holds the process itself until
// the mount lets the read go.
void HungFileTest::programEndsWithoutTheRead()
{
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--preview-and-end"), m_mount, m_log});
    QVERIFY2(program.waitForStarted(10000), "the program did not start");
    QVERIFY2(openWaits("/hung.wav", 20000), "the program's preview never opened hung.wav");
    // "ended" comes after the dialog, the reader and the application are
    // gone; then the main thread returns from main.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     program.waitForReadyRead(50);
                     return program.peek(4096).contains("ended");
                 },
                 10000),
             "the program did not come to its end while the read waited");
    const QString leader = QStringLiteral("/proc/%1/stat").arg(program.processId());
    const bool mainThreadGone = QTest::qWaitFor(
        [&] {
            QFile stat(leader);
            if (!stat.open(QIODevice::ReadOnly))
                return true; // gone altogether
            const QByteArray fields = stat.readAll();
            return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
        },
        10000);
    QVERIFY2(mainThreadGone, "the program's main thread waits for the read");
    // The mount goes; the read fails; the process is gone at once.
    m_server.kill();
    QVERIFY2(program.waitForFinished(10000), "the program outlived the mount");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// The program of programEndsWithoutTheRead: a chooser showing the hung
// file, ended as soon as its open waits on the mount.
static int previewAndEnd(int argc, char **argv)
{
    {
        QApplication app(argc, argv);
        const QString mount = QString::fromLocal8Bit(argv[2]);
        const QString log = QString::fromLocal8Bit(argv[3]);
        FakeSoundPlayer sound;
        SoundFileDialog dialog(sound);
        dialog.setDirectory(mount);
        dialog.show();
        findByName<QLineEdit>(&dialog, "fileNameEdit")->setText(QStringLiteral("hung.wav"));
        const bool waits = QTest::qWaitFor(
            [&] {
                QFile opens(log);
                return opens.open(QIODevice::ReadOnly) && opens.readAll().contains("open");
            },
            20000);
        if (!waits)
            return 1;
    }
    std::puts("ended");
    std::fflush(stdout);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--preview-and-end") == 0)
        return previewAndEnd(argc, argv);
    QApplication app(argc, argv);
    HungFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HungFileTest.moc"
