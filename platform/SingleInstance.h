#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QSocketNotifier;

// One running program per user and settings file. The first start holds a
// lock and listens on a local socket beside it, both in the user's runtime
// folder and named after the settings file; a later start finds the lock
// taken, asks the running program through the socket to come to the front,
// and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // |program| and |storeLocation| name the lock and the socket.
    SingleInstance(const QString &program, const QString &storeLocation, QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        First,   // this is the only one: go on; activated() tells of later starts
        Told,    // another one runs and was asked to come to the front
        NoAnswer // another one holds the lock but did not answer
    };
    // Needs the application object (the socket works in its event loop).
    Claim claim();

    // The lock's and the socket's common name, without the folder.
    QString key() const { return m_key; }

signals:
    // A later start asked this one to come to the front.
    void activated();

private:
    bool tellRunning() const;
    void listen();
    void accept();

    QString m_key;
    QString m_socketPath;
    QLockFile m_lock;
    int m_listener = -1;
    QSocketNotifier *m_notifier = nullptr;
};
