#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// One clock per user and settings file, as two instances in this process
// see it (the lock is per open file, so they exclude each other as two
// processes would), and as clients and servers of other users see it.
class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_store;

    static constexpr uid_t Nobody = 65534;

    // A later start, on a thread of its own, as the running one's event
    // loop must go on here meanwhile.
    static SingleInstance::Claim claimFromAnotherThread(const QString &store)
    {
        std::atomic<int> result{-1};
        std::unique_ptr<QThread> thread(QThread::create([&result, store] {
            SingleInstance later(QStringLiteral("Zantor"), store);
            result = static_cast<int>(later.claim());
        }));
        thread->start();
        // claim() gives up after its own 5 s and 20 s.
        if (!QTest::qWaitFor([&] { return thread->isFinished(); }, 60000))
            qFatal("the later start's claim() did not return within 60 s");
        thread->wait();
        return static_cast<SingleInstance::Claim>(result.load());
    }

    // The running one's socket, as named in its lock file.
    static QByteArray socketName(const SingleInstance &instance)
    {
        QFile lock(instance.lockPath());
        return lock.open(QIODevice::ReadOnly) ? lock.readAll().trimmed() : QByteArray();
    }

    // A client of the abstract socket |name|; -1 when it is not taken.
    static int connectTo(const QByteArray &name)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.constData(), static_cast<std::size_t>(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), size) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Whether the other end of |fd| hung up (with nothing more to read).
    static bool hungUp(int fd)
    {
        char c;
        return ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
    }

    // What has come on |fd| so far.
    static QByteArray received(int fd)
    {
        char buffer[64];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        return got > 0 ? QByteArray(buffer, got) : QByteArray();
    }

    static QString user()
    {
        const passwd *me = ::getpwuid(::geteuid());
        return QString::fromLocal8Bit(me->pw_name);
    }

private slots:
    void init()
    {
        QVERIFY(m_tmp.isValid());
        m_store = m_tmp.filePath(QStringLiteral("config/Hoskel.conf"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_tmp.filePath(QStringLiteral("run"))));
        QVERIFY(QDir().mkpath(m_tmp.filePath(QStringLiteral("run"))));
        QVERIFY(QFile::setPermissions(m_tmp.filePath(QStringLiteral("run")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void cleanup()
    {
        // Folders of another owner or without permissions are still ours to remove.
        QDir(m_tmp.path()).removeRecursively();
        QDir().mkpath(m_tmp.path());
    }

    // Whatever the length of the runtime folder's path (a socket's file
    // path may have 107 bytes at most), a later start reaches the running
    // one, and once that one has ended, a start is the first again.
    void laterStartIsTold_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("short") << 0;
        QTest::newRow("200 characters") << 200;
        QTest::newRow("4000 characters") << 4000;
    }
    void laterStartIsTold()
    {
        QFETCH(int, length);
        QString folder = m_tmp.filePath(QStringLiteral("run"));
        // Names of at most 200 characters, each with its slash.
        const int total = length - int(folder.size());
        const int names = (total + 200) / 201;
        for (int i = 0; i < names; ++i)
            folder += u'/' + QString(total / names + (i < total % names ? 1 : 0) - 1, u'r');
        if (length > 0)
            QCOMPARE(folder.size(), length);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));

        {
            SingleInstance first(QStringLiteral("Zantor"), m_store);
            QSignalSpy activated(&first, &SingleInstance::activated);
            QCOMPARE(first.claim(), SingleInstance::Claim::First);
            QCOMPARE(QFileInfo(first.lockPath()).absolutePath(), folder);
            QCOMPARE(claimFromAnotherThread(m_store), SingleInstance::Claim::Told);
            QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
            // Another settings file: another program.
            QCOMPARE(claimFromAnotherThread(m_tmp.filePath(QStringLiteral("other/Hoskel.conf"))),
                     SingleInstance::Claim::First);
        }
        QCOMPARE(claimFromAnotherThread(m_store), SingleInstance::Claim::First);
    }

    // The lock goes only into a folder of the user's alone: the session's,
    // or where it names none (or one that is not the user's alone)
    // runtime-<user> in the temporary folder, made private, or when that is
    // not the user's alone either, nowhere, and the program starts.
    void runtimeFolder_data()
    {
        QTest::addColumn<QString>("session");  // XDG_RUNTIME_DIR: unset, private, shared, missing
        QTest::addColumn<QString>("fallback"); // runtime-<user>: absent, shared, link, foreign
        QTest::addColumn<QString>("expected"); // where the lock goes: session, fallback, none

        QTest::newRow("the session's folder") << "private"
                                              << "absent"
                                              << "session";
        QTest::newRow("no XDG_RUNTIME_DIR") << "unset"
                                            << "absent"
                                            << "fallback";
        QTest::newRow("no XDG_RUNTIME_DIR, fallback private already") << "unset"
                                                                      << "private"
                                                                      << "fallback";
        QTest::newRow("session folder open to the group") << "shared"
                                                          << "absent"
                                                          << "fallback";
        QTest::newRow("session folder missing") << "missing"
                                                << "absent"
                                                << "fallback";
        QTest::newRow("fallback open to others") << "unset"
                                                 << "shared"
                                                 << "none";
        QTest::newRow("fallback a link to a private folder") << "unset"
                                                             << "link"
                                                             << "none";
        QTest::newRow("fallback of another user") << "unset"
                                                  << "foreign"
                                                  << "none";
        QTest::newRow("session folder of another user") << "foreign"
                                                        << "absent"
                                                        << "fallback";
    }
    void runtimeFolder()
    {
        QFETCH(QString, session);
        QFETCH(QString, fallback);
        QFETCH(QString, expected);
        if ((session == u"foreign" || fallback == u"foreign") && ::geteuid() != 0)
            QSKIP("needs root to give a folder to another user");

        const QString temp = m_tmp.filePath(QStringLiteral("tmp"));
        const QString fallbackFolder = temp + QStringLiteral("/runtime-") + user();
        const QString sessionFolder = m_tmp.filePath(QStringLiteral("session"));
        QVERIFY(QDir().mkpath(temp));
        QVERIFY(::chmod(QFile::encodeName(temp).constData(), 01777) == 0);
        qputenv("TMPDIR", QFile::encodeName(temp));
        const auto cleanTmp = qScopeGuard([] { qunsetenv("TMPDIR"); });

        const auto make = [](const QString &path, const QString &kind) {
            const QByteArray name = QFile::encodeName(path);
            if (kind == u"private" || kind == u"shared" || kind == u"foreign") {
                QVERIFY(::mkdir(name.constData(), 0700) == 0);
                if (kind == u"shared")
                    QVERIFY(::chmod(name.constData(), 0770) == 0);
                if (kind == u"foreign")
                    QVERIFY(::chown(name.constData(), Nobody, Nobody) == 0);
            } else if (kind == u"link") {
                const QByteArray target = name + ".target";
                QVERIFY(::mkdir(target.constData(), 0700) == 0);
                QVERIFY(::symlink(target.constData(), name.constData()) == 0);
            }
        };
        make(sessionFolder, session);
        make(fallbackFolder, fallback);
        if (session == u"unset")
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(sessionFolder));

        SingleInstance instance(QStringLiteral("Zantor"), m_store);
        QCOMPARE(instance.claim(), SingleInstance::Claim::First);
        const QString wanted = expected == u"session"    ? sessionFolder
                               : expected == u"fallback" ? fallbackFolder
                                                         : QString();
        QCOMPARE(QFileInfo(instance.lockPath()).absolutePath(),
                 wanted.isEmpty() ? QString() : wanted);
        if (expected == u"none") {
            QVERIFY(instance.lockPath().isEmpty());
            // Nothing was made in the folder that is not the user's alone.
            QVERIFY(!QFileInfo::exists(fallbackFolder + u'/' + instance.key() + ".lock"));
        }
        if (expected == u"fallback") {
            struct stat info {};
            QVERIFY(::lstat(QFile::encodeName(fallbackFolder).constData(), &info) == 0);
            QVERIFY(S_ISDIR(info.st_mode));
            QCOMPARE(info.st_mode & 07777, 0700u);
            QCOMPARE(info.st_uid, ::geteuid());
        }
    }

    // A running program of another user, holding the lock and naming a
    // socket in it, is never told anything: the later start does not
    // trust it, and says the running one does not answer.
    void foreignServerIsNotTold()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run a process as another user");
        const QString lockPath = [&] {
            SingleInstance probe(QStringLiteral("Zantor"), m_store);
            probe.claim();
            return probe.lockPath();
        }();
        QVERIFY(!lockPath.isEmpty());
        const QByteArray key = QFileInfo(lockPath).completeBaseName().toLatin1();

        int ready[2];
        int heard[2];
        QVERIFY(::pipe(ready) == 0 && ::pipe(heard) == 0);
        const pid_t child = ::fork();
        if (child == 0) {
            const int lock = ::open(QFile::encodeName(lockPath).constData(), O_RDWR);
            if (lock < 0 || ::flock(lock, LOCK_EX) != 0 || ::setgid(Nobody) != 0
                || ::setuid(Nobody) != 0)
                ::_exit(2);
            const QByteArray name = key + '.' + QByteArray(32, 'a');
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, name.constData(), std::size_t(name.size()));
            const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const auto size =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), size) != 0
                || ::listen(listener, 8) != 0 || ::ftruncate(lock, 0) != 0
                || ::write(lock, name.constData(), std::size_t(name.size())) != name.size()
                || ::write(ready[1], "r", 1) != 1)
                ::_exit(3);
            for (;;) {
                const int client = ::accept(listener, nullptr, nullptr);
                char buffer[64];
                const ssize_t got = client < 0 ? 0 : ::read(client, buffer, sizeof buffer);
                if (got > 0 && ::write(heard[1], buffer, std::size_t(got)) < 0)
                    ::_exit(4);
                // Answers as the clock would.
                if (client >= 0)
                    ::send(client, "activate\n", 9, MSG_NOSIGNAL);
                if (client >= 0)
                    ::close(client);
            }
        }
        const auto ending = qScopeGuard([child] {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        });
        ::close(ready[1]);
        ::close(heard[1]);
        char c = 0;
        QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));

        SingleInstance later(QStringLiteral("Zantor"), m_store);
        QCOMPARE(later.claim(), SingleInstance::Claim::NoAnswer);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        char buffer[64];
        QCOMPARE(::read(heard[0], buffer, sizeof buffer), ssize_t(0));
        ::close(ready[0]);
        ::close(heard[0]);
    }

    // A process of another user that finds the running one's socket (the
    // kernel lists abstract names) cannot make it act: it is hung up on.
    void foreignClientIsHungUpOn()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run a process as another user");
        SingleInstance first(QStringLiteral("Zantor"), m_store);
        QSignalSpy activated(&first, &SingleInstance::activated);
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        const QByteArray name = socketName(first);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
                ::_exit(2);
            const int fd = connectTo(name);
            if (fd < 0)
                ::_exit(3);
            if (::send(fd, "activate\n", 9, MSG_NOSIGNAL) != 9) // hung up on already
                ::_exit(0);
            for (int i = 0; i < 100; ++i) {
                char buffer[16];
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN))
                    ::_exit(0);
                if (got > 0)
                    ::_exit(1); // answered
                ::usleep(50000);
            }
            ::_exit(4); // neither answered nor hung up on within 5 s
        }
        int status = -1;
        QVERIFY(
            QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 20000));
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(activated.count(), 0);
    }

    // A client that does not say what it wants within a second is dropped.
    void idleClientIsDropped_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("half a request") << QByteArray("activ");
    }
    void idleClientIsDropped()
    {
        QFETCH(QByteArray, sent);
        SingleInstance first(QStringLiteral("Zantor"), m_store);
        QSignalSpy activated(&first, &SingleInstance::activated);
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        const int fd = connectTo(socketName(first));
        QVERIFY(fd >= 0);
        const auto closing = qScopeGuard([fd] { ::close(fd); });
        if (!sent.isEmpty())
            QCOMPARE(::send(fd, sent.constData(), std::size_t(sent.size()), MSG_NOSIGNAL),
                     ssize_t(sent.size()));
        QTRY_VERIFY2_WITH_TIMEOUT(hungUp(fd), "the idle client was not hung up on in 10 s", 10000);
        QCOMPARE(activated.count(), 0);
    }

    // Many idle connections at once neither use up the program nor keep a
    // later start out for long.
    void floodLeavesRoomForALaterStart()
    {
        SingleInstance first(QStringLiteral("Zantor"), m_store);
        QSignalSpy activated(&first, &SingleInstance::activated);
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        std::vector<int> idle;
        const auto closing = qScopeGuard([&idle] {
            for (int fd : idle)
                ::close(fd);
        });
        for (int i = 0; i < 200; ++i) {
            if (const int fd = connectTo(socketName(first)); fd >= 0)
                idle.push_back(fd);
            QCoreApplication::processEvents();
        }
        QVERIFY(idle.size() >= SingleInstance::MaxClients);
        QCOMPARE(claimFromAnotherThread(m_store), SingleInstance::Claim::Told);
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
    }

    // With no descriptor left, the listener rests instead of being woken
    // again and again for the connection it cannot take, and takes it
    // once descriptors are free again.
    void descriptorsRunningOutDoNotSpin()
    {
        SingleInstance first(QStringLiteral("Zantor"), m_store);
        QSignalSpy activated(&first, &SingleInstance::activated);
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        const auto listeners = first.findChildren<QSocketNotifier *>();
        QCOMPARE(listeners.size(), 1);
        int woken = 0;
        connect(listeners.first(), &QSocketNotifier::activated, this, [&woken] { ++woken; });

        const int fd = connectTo(socketName(first));
        QVERIFY(fd >= 0);
        const auto closing = qScopeGuard([fd] { ::close(fd); });
        QCOMPARE(::send(fd, "activate\n", 9, MSG_NOSIGNAL), ssize_t(9));

        rlimit saved{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
        rlimit low = saved;
        low.rlim_cur = 256;
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &low) == 0);
        std::vector<int> filler;
        const auto restoring = qScopeGuard([&] {
            for (int f : filler)
                ::close(f);
            ::setrlimit(RLIMIT_NOFILE, &saved);
        });
        for (int f; (f = ::dup(0)) >= 0;)
            filler.push_back(f);
        QCOMPARE(errno, EMFILE);

        for (int i = 0; i < 200; ++i)
            QCoreApplication::processEvents();
        QVERIFY2(woken <= 2, qPrintable(QStringLiteral("woken %1 times in 200 passes").arg(woken)));
        QCOMPARE(activated.count(), 0);

        for (int f : filler)
            ::close(f);
        filler.clear();
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT(answer.append(received(fd)).endsWith('\n') || hungUp(fd), 10000);
        QCOMPARE(answer, QByteArray("activate\n"));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
