#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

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
    , m_lock(runtimeFolder() + u'/' + m_key + QStringLiteral(".lock"))
{
    // Held as long as the program runs; a lock left by a program that died
    // is taken over, whatever its age.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_lock.tryLock(0)) {
        listen();
        return Claim::First;
    }
    // The running one may be between taking its lock and listening.
    const QDeadlineTimer deadline(5000);
    do {
        if (tellRunning())
            return Claim::Told;
        if (m_lock.tryLock(0)) { // it ended meanwhile
            listen();
            return Claim::First;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return Claim::NoAnswer;
}

bool SingleInstance::tellRunning() const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(Activate);
    if (!socket.waitForBytesWritten(1000))
        return false;
    // The answer says it was read, not merely queued.
    return socket.waitForReadyRead(2000) && socket.readAll() == Activate;
}

void SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a program that died; the lock says none runs.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath)) {
        qWarning("Cannot listen on %s: %s", qPrintable(m_socketPath),
                 qPrintable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == Activate) {
                    socket->write(Activate);
                    socket->flush();
                    emit activated();
                }
                socket->disconnectFromServer();
            });
        }
    });
}
