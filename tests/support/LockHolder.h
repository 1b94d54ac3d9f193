/*
 * Opens the store's lock file, creating it if needed, and holds an exclusive flock on it until
 * release() or destruction closes the descriptor.
 */
#pragma once

#include "settings/StoreLock.h"

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Another program's hold of a store's lock, as `flock Hoskel.conf.lock`
// takes it, until released.
class LockHolder {
public:
    explicit LockHolder(const QString &store)
        : m_fd(::open(QFile::encodeName(StoreLock::lockFileOf(store)).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        // With LOCK_NB a lock already held elsewhere leaves isHeld() false instead of blocking the
        // test.
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    bool isHeld() const { return m_held; }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Makes a second release, as by the destructor, do nothing.
        m_fd = -1;
        m_held = false;
    }

private:
    int m_fd;
    bool m_held = false;
};
