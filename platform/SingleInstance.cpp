#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <tuple>
#include <unistd.h>

namespace {

const QByteArray Activate = QByteArrayLiteral("activate\n");

// The random part of a socket's name, in hexadecimal digits.
constexpr qsizetype RandomDigits = 32;

// How long a later start looks for a running one that listens, and how
// long it then waits for the answer of one that took its request: a clock
// still starting on a busy machine answers once its event loop runs.
constexpr int FindMs = 5000;
constexpr int AnswerMs = 20000;

// After accept() failed for want of descriptors or memory, the listener
// rests this long: the connection waits in the kernel's queue meanwhile.
constexpr int ResumeMs = 250;

// The same file reached by another path is the same store.
QString canonical(const QString &location)
{
    const QFileInfo file(location);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? file.absoluteFilePath() : folder + u'/' + file.fileName();
}

// An open descriptor of the folder |path| when it is one that only this
// user can enter and change: owned by the user, no access for group or
// others. -1 otherwise, with the reason in |why|.
int privateFolder(const QString &path, bool followLink, QString &why)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
    } else if (info.st_uid != ::geteuid()) {
        why = QStringLiteral("owned by user %1").arg(info.st_uid);
    } else if ((info.st_mode & 077) != 0) {
        why =
            QStringLiteral("open to others, mode %1").arg(info.st_mode & 07777, 4, 8, QChar(u'0'));
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

QString userName()
{
    const passwd *user = ::getpwuid(::geteuid());
    return user ? QFile::decodeName(user->pw_name) : QString::number(::geteuid());
}

// The folder for the lock: $XDG_RUNTIME_DIR, or where the session sets
// none, or one that is not the user's alone, runtime-<user> in the
// temporary folder (the toolkit's choice too), made if need be and taken
// only when it is the user's alone, never a shared folder. Returns its
// open descriptor, -1 when there is none (said on standard error).
int runtimeFolder(QString &path)
{
    QString why;
    const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!session.isEmpty()) {
        const int fd = privateFolder(session, true, why);
        if (fd >= 0) {
            path = session;
            return fd;
        }
        qWarning("XDG_RUNTIME_DIR %s is not a folder of this user's alone (%s)",
                 qPrintable(session), qPrintable(why));
    }
    path = QDir::tempPath() + QStringLiteral("/runtime-") + userName();
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        why = QString::fromLocal8Bit(std::strerror(errno));
    } else if (const int fd = privateFolder(path, false, why); fd >= 0) {
        return fd;
    }
    qWarning("No runtime folder of this user's alone: %s (%s)", qPrintable(path), qPrintable(why));
    path.clear();
    return -1;
}

// The abstract socket address for |name|: a leading zero byte, then the
// name, with no file behind it.
socklen_t abstractAddress(const QByteArray &name, sockaddr_un &address)
{
    address = {};
    address.sun_family = AF_UNIX;
    const auto size =
        std::min<std::size_t>(static_cast<std::size_t>(name.size()), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.constData(), size);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
}

const sockaddr *asSocketAddress(const sockaddr_un &address)
{
    return reinterpret_cast<const sockaddr *>(&address);
}

// Whether the process at the other end of the connected socket runs as
// this user, as the kernel says.
bool sameUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer
           && peer.uid == ::geteuid();
}

// Whether fd becomes readable before |deadline|.
bool readableBefore(int fd, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int result = poll(&ready, 1, static_cast<int>(deadline.remainingTime()));
        if (result >= 0 || errno != EINTR)
            return result > 0;
    }
}

} // namespace

SingleInstance::SingleInstance(const QString &program, const QString &storeLocation,
                               QObject *parent)
    : QObject(parent)
    , m_key(program + u'-'
            + QString::fromLatin1(QCryptographicHash::hash(canonical(storeLocation).toUtf8(),
                                                           QCryptographicHash::Sha256)
                                      .toHex()
                                      .left(16)))
{}

SingleInstance::~SingleInstance()
{
    for (QSocketNotifier *client : findChildren<QSocketNotifier *>()) {
        if (client != m_notifier)
            ::close(static_cast<int>(client->socket()));
    }
    if (m_listener >= 0) {
        ::close(m_listener);
        // The name goes with the socket; the lock file keeps nothing stale.
        std::ignore = ::ftruncate(m_lockFile, 0);
    }
    // The file stays: removing it could let the next two starts lock two
    // different files.
    if (m_lockFile >= 0)
        ::close(m_lockFile);
}

bool SingleInstance::lock()
{
    if (!m_lockUsable)
        return true;
    if (m_lockFile < 0) {
        const int folder = runtimeFolder(m_folder);
        if (folder < 0) {
            qWarning("Not watching for a second start");
            m_lockUsable = false;
            return true;
        }
        const auto closing = qScopeGuard([folder] { ::close(folder); });
        m_lockPath = m_folder + u'/' + m_key + QStringLiteral(".lock");
        const QByteArray path = QFile::encodeName(m_lockPath);
        const QByteArray name = QFile::encodeName(m_key + QStringLiteral(".lock"));
        m_lockFile = ::openat(folder, name.constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
        if (m_lockFile < 0) {
            qWarning("Cannot open the lock %s (%s): not watching for a second start",
                     path.constData(), std::strerror(errno));
            m_lockUsable = false;
            return true;
        }
        // Only the user's own file counts: another's could be held, or name
        // a socket, to keep this program from starting or to hear from it.
        struct stat info {};
        if (::fstat(m_lockFile, &info) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != ::geteuid()) {
            qWarning("Cannot open the lock %s (not a file of this user's): not watching for a "
                     "second start",
                     path.constData());
            ::close(m_lockFile);
            m_lockFile = -1;
            m_lockUsable = false;
            return true;
        }
    }
    for (;;) {
        if (::flock(m_lockFile, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

SingleInstance::Claim SingleInstance::claim()
{
    if (lock()) {
        listen();
        return Claim::First;
    }
    // The running one may be between taking its lock and listening.
    const QDeadlineTimer deadline(FindMs);
    do {
        if (tellRunning())
            return Claim::Told;
        if (lock()) { // it ended meanwhile
            listen();
            return Claim::First;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return Claim::NoAnswer;
}

bool SingleInstance::tellRunning() const
{
    // The running one's socket, as it wrote it into the lock file.
    char text[128];
    const ssize_t size = ::pread(m_lockFile, text, sizeof text, 0);
    const QByteArray name = QByteArray(text, size > 0 ? size : 0).trimmed();
    const QByteArray prefix = m_key.toLatin1() + '.';
    if (name.size() != prefix.size() + RandomDigits || !name.startsWith(prefix))
        return false;

    sockaddr_un address{};
    const socklen_t addressSize = abstractAddress(name, address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    // A local connect does not wait: it is taken, or refused by a socket
    // no one listens on (or whose queue is full), and claim() tries again.
    // A socket that is not the user's own is never told anything.
    if (::connect(fd, asSocketAddress(address), addressSize) != 0 || !sameUser(fd))
        return false;
    const auto length = static_cast<std::size_t>(Activate.size());
    if (::send(fd, Activate.constData(), length, MSG_NOSIGNAL) != static_cast<ssize_t>(length))
        return false;
    // The answer says it was read, not merely queued.
    QByteArray answer;
    const QDeadlineTimer deadline(AnswerMs);
    while (answer.size() < Activate.size()) {
        if (!readableBefore(fd, deadline))
            return false;
        char buffer[16];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
            return false;
        if (got > 0)
            answer.append(buffer, got);
    }
    return answer == Activate;
}

void SingleInstance::listen()
{
    if (m_lockFile < 0)
        return;
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener < 0) {
        qWarning("Cannot make a socket: %s", std::strerror(errno));
        return;
    }
    // A fresh name each time, so that no one can have taken it before.
    QByteArray name;
    bool bound = false;
    for (int attempt = 0; attempt < 3 && !bound; ++attempt) {
        QByteArray random(RandomDigits / 2, Qt::Uninitialized);
        QRandomGenerator::system()->generate(random.begin(), random.end());
        name = m_key.toLatin1() + '.' + random.toHex();
        sockaddr_un address{};
        const socklen_t size = abstractAddress(name, address);
        bound = ::bind(m_listener, asSocketAddress(address), size) == 0;
    }
    const QByteArray published = name + '\n';
    if (!bound || ::listen(m_listener, MaxClients) != 0 || ::ftruncate(m_lockFile, 0) != 0
        || ::pwrite(m_lockFile, published.constData(), static_cast<std::size_t>(published.size()),
                    0)
               != published.size()) {
        qWarning("Cannot listen for a second start: %s", std::strerror(errno));
        ::close(m_listener);
        m_listener = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::accept);
    m_resume = new QTimer(this);
    m_resume->setSingleShot(true);
    m_resume->setInterval(ResumeMs);
    connect(m_resume, &QTimer::timeout, this,
            [this] { m_notifier->setEnabled(m_clients < MaxClients); });
}

void SingleInstance::accept()
{
    while (m_clients < MaxClients) {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: the connection stays
                // queued, and trying again at once would only spin.
                m_notifier->setEnabled(false);
                m_resume->start();
            }
            return;
        }
        if (sameUser(client))
            serve(client);
        else
            ::close(client);
    }
}

// A later start sends one line; an answer of the same line tells it the
// request was read. A client that has not sent it within a second is
// dropped, and while MaxClients are being served no more are taken.
void SingleInstance::serve(int client)
{
    if (++m_clients >= MaxClients)
        m_notifier->setEnabled(false);
    auto *readable = new QSocketNotifier(client, QSocketNotifier::Read, this);
    auto *timeout = new QTimer(readable);
    auto line = std::make_shared<QByteArray>();
    const auto finish = [this, readable, timeout, client](bool asked) {
        timeout->stop();
        readable->setEnabled(false);
        // No longer the destructor's to close.
        readable->setParent(nullptr);
        readable->deleteLater();
        if (asked)
            ::send(client, Activate.constData(), static_cast<std::size_t>(Activate.size()),
                   MSG_NOSIGNAL);
        ::close(client);
        clientDone();
        if (asked)
            emit activated();
    };
    connect(timeout, &QTimer::timeout, readable, [finish] { finish(false); });
    connect(readable, &QSocketNotifier::activated, readable, [client, line, finish] {
        char buffer[64];
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (got > 0)
            line->append(buffer, got);
        const qsizetype end = line->indexOf('\n');
        if (got > 0 && end < 0 && line->size() < 256)
            return; // the rest of the line is still to come
        finish(end >= 0 && line->left(end + 1) == Activate);
    });
    timeout->setSingleShot(true);
    timeout->start(ClientTimeoutMs);
}

void SingleInstance::clientDone()
{
    --m_clients;
    if (!m_resume->isActive())
        m_notifier->setEnabled(m_clients < MaxClients);
}
