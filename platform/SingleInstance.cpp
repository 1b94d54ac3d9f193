#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray Activate = QByteArrayLiteral("activate\n");

QString runtimeFolder()
{
    // $XDG_RUNTIME_DIR, private to the user; Qt makes one of its own when
    // the session has none.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

// The same file reached by another path is the same store.
QString canonical(const QString &location)
{
    const QFileInfo file(location);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? file.absoluteFilePath() : folder + u'/' + file.fileName();
}

// The socket's address; false where the path is too long for one.
bool socketAddress(const QString &path, sockaddr_un &address)
{
    const QByteArray name = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    return true;
}

const sockaddr *asSocketAddress(const sockaddr_un &address)
{
    return reinterpret_cast<const sockaddr *>(&address);
}

// Whether fd becomes readable within ms milliseconds.
bool readableWithin(int fd, int ms)
{
    const QDeadlineTimer deadline(ms);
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
    , m_socketPath(runtimeFolder() + u'/' + m_key + QStringLiteral(".socket"))
    , m_lockPath(runtimeFolder() + u'/' + m_key + QStringLiteral(".lock"))
{}

SingleInstance::~SingleInstance()
{
    if (m_listener >= 0) {
        ::close(m_listener);
        ::unlink(QFile::encodeName(m_socketPath).constData());
    }
    // The file stays: removing it could let the next two starts lock two
    // different files.
    if (m_lockFile >= 0)
        ::close(m_lockFile);
}

bool SingleInstance::lock()
{
    if (m_lockFile < 0) {
        const QByteArray path = QFile::encodeName(m_lockPath);
        m_lockFile = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
        if (m_lockFile < 0) {
            qWarning("Cannot open the lock %s (%s): not watching for a second start",
                     path.constData(), std::strerror(errno));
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
    const QDeadlineTimer deadline(5000);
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
    sockaddr_un address{};
    if (!socketAddress(m_socketPath, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    // A local connect does not wait: it is taken, or refused by a socket
    // no one listens on (or whose queue is full), and claim() tries again.
    if (::connect(fd, asSocketAddress(address), sizeof address) != 0)
        return false;
    const auto size = static_cast<std::size_t>(Activate.size());
    if (::send(fd, Activate.constData(), size, MSG_NOSIGNAL) != static_cast<ssize_t>(size))
        return false;
    // The answer says it was read, not merely queued.
    QByteArray answer;
    const QDeadlineTimer deadline(2000);
    while (answer.size() < Activate.size()) {
        if (!readableWithin(fd, static_cast<int>(deadline.remainingTime())))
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
    sockaddr_un address{};
    const QByteArray path = QFile::encodeName(m_socketPath);
    if (!socketAddress(m_socketPath, address)) {
        qWarning("Cannot listen on %s: the path is too long", path.constData());
        return;
    }
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // A socket file left by a program that died; the lock says none runs.
    ::unlink(path.constData());
    // Only the user may connect (the runtime folder is the user's alone too).
    if (m_listener < 0 || ::bind(m_listener, asSocketAddress(address), sizeof address) != 0
        || ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(m_listener, 8) != 0) {
        qWarning("Cannot listen on %s: %s", path.constData(), std::strerror(errno));
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::accept);
}

// Each later start sends one line; an answer of the same line tells it the
// request was read.
void SingleInstance::accept()
{
    for (;;) {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            return;
        auto *readable = new QSocketNotifier(client, QSocketNotifier::Read, this);
        auto line = std::make_shared<QByteArray>();
        connect(readable, &QSocketNotifier::activated, this, [this, readable, client, line] {
            char buffer[64];
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            if (got > 0)
                line->append(buffer, got);
            const qsizetype end = line->indexOf('\n');
            if (got > 0 && end < 0 && line->size() < 256)
                return; // the rest of the line is still to come
            const bool asked = end >= 0 && line->left(end + 1) == Activate;
            if (asked)
                ::send(client, Activate.constData(), static_cast<std::size_t>(Activate.size()),
                       MSG_NOSIGNAL);
            readable->setEnabled(false);
            readable->deleteLater();
            ::close(client);
            if (asked)
                emit activated();
        });
    }
}
