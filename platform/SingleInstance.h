#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

// One running program per user and settings file. The first start holds a
// lock in a folder of the user's alone, named after the settings file, and
// listens on a local socket whose name it writes into the lock file; a later
// start finds the lock taken, reads the name, asks the running program
// through the socket to come to the front, and ends.
//
// The lock is an flock(2) on a file that stays: the kernel lets go of it
// when the program ends, however it ends, and nothing waits for the disk.
// The socket is in the kernel's abstract namespace, so the length of the
// folder's path does not matter. Anyone may connect to such a socket, and
// anyone could bind one first, so: its name is random, made anew by each
// first start and published only in the lock file, which no other user can
// read; both ends ask the kernel who is at the other end and hang up on a
// process of another user; and a client gets a second to say what it wants
// and is one of a few served at once.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // |program| and |storeLocation| name the lock.
    SingleInstance(const QString &program, const QString &storeLocation, QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        First,   // this is the only one: go on; activated() tells of later starts
        Told,    // another one runs and was asked to come to the front
        NoAnswer // another one holds the lock but did not answer
    };
    // Needs the application object (the socket works in its event loop).
    Claim claim();

    // The lock's name, without the folder.
    QString key() const { return m_key; }
    // The lock file's path; empty where there is no folder for it.
    // cppcheck-suppress unusedFunction ; the tests look at the lock file
    QString lockPath() const { return m_lockPath; }

    // How many later starts are served at once, and how long each may take
    // to say what it wants.
    static constexpr int MaxClients = 8;
    static constexpr int ClientTimeoutMs = 1000;

signals:
    // A later start asked this one to come to the front.
    void activated();

private:
    // Whether this program now holds the lock. Where there is no lock file
    // of the user's own, no other program can hold it either: it says so
    // once and counts as held.
    bool lock();
    bool tellRunning() const;
    void listen();
    void accept();
    void serve(int client);
    void clientDone();

    QString m_key;
    QString m_folder;
    QString m_lockPath;
    int m_lockFile = -1;
    bool m_lockUsable = true;
    int m_listener = -1;
    int m_clients = 0;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_resume = nullptr;
};
