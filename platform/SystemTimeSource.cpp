#include "platform/SystemTimeSource.h"

#include <QDateTime>

#include <chrono>

SystemTimeSource::SystemTimeSource(std::function<qint64()> now)
    : m_given(bool(now))
    , m_now(now ? std::move(now) : [] { return QDateTime::currentMSecsSinceEpoch(); })
{}

int SystemTimeSource::millisecond() const
{
    // Every zone is a whole number of seconds away from UTC.
    const qint64 ms = m_now() % 1000;
    return int(ms < 0 ? ms + 1000 : ms);
}

int SystemTimeSource::microsecond() const
{
    if (m_given)
        return millisecond() * 1000;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count()
                    % 1000000;
    return int(us < 0 ? us + 1000000 : us);
}

// One look at the local time zone a second: a change of zone shows from
// the next second on.
TimeSource::Instant SystemTimeSource::now() const
{
    const Instant read{m_now(), 0};
    const qint64 second = read.second();
    if (!m_read || second != m_second) {
        m_offset = QDateTime::fromMSecsSinceEpoch(read.msecs).offsetFromUtc();
        m_second = second;
        m_read = true;
    }
    return {read.msecs, m_offset};
}

std::unique_ptr<TimeSource> createSystemTimeSource()
{
    return std::make_unique<SystemTimeSource>();
}
