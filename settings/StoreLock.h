#pragma once

#include <QString>

// Keeps the programs that share one store from changing it at the same time.
//
// Every change of the store (read, modify, write back) runs while this lock
// is held, so a change never works on a file that another process has
// replaced meanwhile. Readers do not take it: the file is always replaced as
// a whole.
//
// The locks are the kernel's own on <store>.lock, a file that is created
// once and never removed: open file description locks (fcntl) for the turns
// and the store, and then a flock of the whole file as well. The two kinds
// are apart on Linux, and a script takes one or the other: `flock
// Hoskel.conf.lock ...` and a whole-file fcntl (or lockf) lock each keep our
// programs out, and ours keep either out. The kernel drops them when their
// holder ends in whatever way, so a killed process never leaves a lock
// behind and nobody waits for one to go stale.
//
// Turns are taken in order of arrival: each waiter draws a ticket (a counter
// in the lock file, changed under a short lock of its own) and holds a lock
// on the byte of its ticket while it waits; it takes the store when no
// earlier ticket's byte is held any more. A waiter that dies drops its byte
// with its life, so it holds up no one. A program writing often thus cannot
// starve another: a clock waits for at most the changes that came before it.
//
// Nothing here waits: tryLock() takes one step towards the lock and says
// whether it is held, and the caller decides how to pass the time between
// steps (SettingsStore keeps a window's event loop going meanwhile).
class StoreLock {
public:
    // A holder that does not let go in this time (stopped, say) is not
    // waited for any longer. The change then fails and says so: going ahead
    // without the lock could interleave with the holder's change when it
    // runs again, and lose one of the two.
    static constexpr int GiveUpMs = 10000;

    // Opens (or makes) the lock file; takes nothing yet.
    explicit StoreLock(const QString &storeFile);
    ~StoreLock();

    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    // False when the lock file could not be opened; error() says why.
    bool isOpen() const { return m_fd >= 0; }
    // One step towards the lock, without waiting: true once it is held.
    bool tryLock();
    // Tries until the lock is held or GiveUpMs have passed, sleeping a
    // little between tries: for programs with nothing else to do meanwhile.
    bool lock();
    // Why not, when not: the errno of opening the lock file, or ETIMEDOUT
    // after lock() gave up.
    int error() const { return m_error; }

    static QString lockFileOf(const QString &storeFile);

private:
    enum class Stage {
        Drawing,  // no ticket yet: the counter's guard is held by another
        Queued,   // holding a ticket, waiting for the earlier ones
        Unqueued, // no ticket could be had: waiting for the store alone
        Whole,    // holding the store's byte, waiting for the whole-file flock
        Locked,
    };

    int m_fd = -1;
    int m_error = 0;
    Stage m_stage = Stage::Drawing;
    long long m_ticket = 0;
};
