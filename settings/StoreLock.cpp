#include "settings/StoreLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

StoreLock::StoreLock(const QString &storeFile)
    : m_lock(storeFile + QStringLiteral(".change.lock"))
{
    m_lock.setStaleLockTime(StaleMs);
    // The first write of a new user creates the folder; the lock lives there.
    QDir().mkpath(QFileInfo(storeFile).absolutePath());
    QLockFile next(storeFile + QStringLiteral(".change.next"));
    next.setStaleLockTime(StaleMs);
    acquire(m_lock, GiveUpMs, &next);

    // QSettings takes "<file>.lock" of its own while it writes, and waits for
    // it with the long back-off. While we hold ours no process of ours holds
    // that one, so one that is there was left by a process that was killed
    // while writing: clear it here with the short stale time, before QSettings
    // would wait up to half a minute for it.
    const QString settingsLock = storeFile + QStringLiteral(".lock");
    if (m_lock.isLocked() && QFileInfo::exists(settingsLock)) {
        QLockFile leftover(settingsLock);
        leftover.setStaleLockTime(StaleMs);
        if (acquire(leftover, StaleMs + 1000))
            leftover.unlock();
    }
}

StoreLock::~StoreLock()
{
    if (m_lock.isLocked())
        m_lock.unlock();
}

bool StoreLock::acquire(QLockFile &lock, int giveUpMs, QLockFile *next)
{
    const QDeadlineTimer deadline(giveUpMs);
    const QDeadlineTimer queue(QueueMs);
    auto giveUp = [next] {
        if (next && next->isLocked())
            next->unlock();
        return false;
    };
    for (;;) {
        // Waited long enough: ask to be next. Trying also clears a "next"
        // left by a process that died.
        // Whether that worked shows in next->isLocked() just below.
        if (next && !next->isLocked() && queue.hasExpired())
            static_cast<void>(next->tryLock(0));
        const bool myTurn = !next || next->isLocked() || !QFileInfo::exists(next->fileName());
        if (myTurn) {
            if (lock.tryLock(0)) {
                if (next && next->isLocked())
                    next->unlock();
                return true;
            }
            if (lock.error() != QLockFile::LockFailedError)
                return giveUp();
        }
        if (deadline.hasExpired())
            return giveUp();
        // A little jitter so that two waiters do not keep colliding.
        QThread::usleep(500 + QRandomGenerator::global()->bounded(1500));
    }
}
