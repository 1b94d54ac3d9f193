#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// One running program per user and settings file. The first start holds a
// lock and listens on a local socket beside it, both in the user's runtime
// folder and named after the settings file; a later start finds the lock
// taken, asks the running program through the socket to come to the front,
// and ends. The lock is an flock(2) on a file that stays: the kernel lets go
// of it when the program ends, however it ends, and nothing waits for the
// disk.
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
    // Whether this program now holds the lock. Where the lock file cannot
    // be opened at all, no other program can hold it either: it says so
    // once and counts as held.
    bool lock();
    bool tellRunning() const;
    void listen();
    void accept();

    QString m_key;
    QString m_socketPath;
    QString m_lockPath;
    int m_lockFile = -1;
    int m_listener = -1;
    QSocketNotifier *m_notifier = nullptr;
};
