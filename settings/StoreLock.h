#pragma once

#include <QLockFile>
#include <QString>

// Keeps the programs that share one store from changing it at the same time.
//
// Every change of the store (read, modify, write back) runs while this lock
// is held, so a change never works on a copy that another process has already
// replaced. Readers do not take it: the file is always replaced as a whole.
//
// A waiter polls every millisecond or two instead of backing off the way
// QLockFile::lock() does (100 ms, doubling to several seconds). Polling alone
// favours whoever happens to try at the right moment, so a waiter that has
// waited longer than QueueMs also takes a second lock, "next": while someone
// holds it, everybody else stands back, and the lock goes to the one that
// waited. A program writing often thus cannot starve another. A lock left
// behind by a process that died is taken over at once; one whose owner cannot
// be told is taken over after StaleMs.
class StoreLock {
public:
    static constexpr int StaleMs = 3000;
    static constexpr int GiveUpMs = 10000;
    static constexpr int QueueMs = 10;

    explicit StoreLock(const QString &storeFile);
    ~StoreLock();

    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    // False when the lock could not be had (no permission to create it, or
    // still held after GiveUpMs); the change then goes ahead without it.
    bool isLocked() const { return m_lock.isLocked(); }

private:
    static bool acquire(QLockFile &lock, int giveUpMs, QLockFile *next = nullptr);

    QLockFile m_lock;
};
