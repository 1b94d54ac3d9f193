#include "settings/StoreLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The lock file's layout: the ticket counter, a byte that guards it, the
// byte of the store itself, and one byte per ticket from TicketBase on.
constexpr off_t CounterAt = 0;
constexpr off_t GuardAt = 8;
constexpr off_t StoreAt = 9;
constexpr off_t TicketBase = 16;

struct flock range(short type, off_t start, off_t length)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return lock;
}

bool tryRange(int fd, off_t start, off_t length = 1)
{
    struct flock lock = range(F_WRLCK, start, length);
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

void unlock(int fd, off_t start, off_t length = 1)
{
    struct flock lock = range(F_UNLCK, start, length);
    ::fcntl(fd, F_OFD_SETLK, &lock);
}

// Whether another open file description holds any byte of the range.
bool heldByOthers(int fd, off_t start, off_t length)
{
    if (length <= 0)
        return false;
    struct flock lock = range(F_WRLCK, start, length);
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return false;
    return lock.l_type != F_UNLCK;
}

bool tryFlock(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

} // namespace

QString StoreLock::lockFileOf(const QString &storeFile)
{
    return storeFile + QStringLiteral(".lock");
}

StoreLock::StoreLock(const QString &storeFile)
{
    m_fd = ::open(QFile::encodeName(lockFileOf(storeFile)).constData(),
                  O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        m_error = errno;
}

StoreLock::~StoreLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // drops every lock this description holds
}

bool StoreLock::tryLock()
{
    if (m_fd < 0)
        return false;
    if (m_stage == Stage::Drawing) {
        if (!tryRange(m_fd, GuardAt))
            return false;
        quint64 counter = 0;
        if (::pread(m_fd, &counter, sizeof counter, CounterAt) != ssize_t(sizeof counter))
            counter = 0;
        // Far below off_t's end even at a change a microsecond for a lifetime.
        m_ticket = static_cast<long long>(counter % (quint64(1) << 60));
        const quint64 next = counter + 1;
        const bool queued =
            tryRange(m_fd, TicketBase + m_ticket)
            && ::pwrite(m_fd, &next, sizeof next, CounterAt) == ssize_t(sizeof next);
        unlock(m_fd, GuardAt);
        if (!queued)
            unlock(m_fd, TicketBase + m_ticket);
        m_stage = queued ? Stage::Queued : Stage::Unqueued;
    }
    if (m_stage == Stage::Queued) {
        if (heldByOthers(m_fd, TicketBase, m_ticket) || !tryRange(m_fd, StoreAt))
            return false;
        unlock(m_fd, TicketBase + m_ticket);
        m_stage = Stage::Whole;
    }
    if (m_stage == Stage::Unqueued) {
        if (!tryRange(m_fd, StoreAt))
            return false;
        m_stage = Stage::Whole;
    }
    // A script that locks the file with flock(1) takes a lock of another
    // kind, which the kernel keeps apart from ours: the store is ours only
    // once we hold that kind too. Taken last, by one of us at a time, so
    // that we never wait for it while holding a turn others wait for.
    if (m_stage == Stage::Whole) {
        if (!tryFlock(m_fd))
            return false;
        m_stage = Stage::Locked;
    }
    return true;
}

// Looks again at short, growing intervals (never more than a fifth of a
// millisecond: a turn is usually a few milliseconds).
bool StoreLock::lock()
{
    const QDeadlineTimer deadline(GiveUpMs);
    unsigned long pause = 20;
    while (!tryLock()) {
        if (m_fd < 0)
            return false;
        if (deadline.hasExpired()) {
            m_error = ETIMEDOUT;
            return false;
        }
        QThread::usleep(pause);
        pause = qMin(pause * 2, 200ul);
    }
    return true;
}
