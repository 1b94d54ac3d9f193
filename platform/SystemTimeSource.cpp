#include "platform/SystemTimeSource.h"

#include <QDateTime>

#include <chrono>

SystemTimeSource::SystemTimeSource(std::function<qint64()> now)
    : m_given(bool(now))
    , m_now(now ? std::move(now) : [] { return QDateTime::currentMSecsSinceEpoch(); })
{}

// QTime and QDate format with the C locale, so digits and separators never
// change with the user's locale. Each text reads the clock afresh.
QString SystemTimeSource::timeText() const
{
    return QDateTime::fromMSecsSinceEpoch(m_now()).time().toString(u"hh:mm:ss");
}

QString SystemTimeSource::dateText() const
{
    return QDateTime::fromMSecsSinceEpoch(m_now()).date().toString(u"MM-dd-yyyy");
}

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

// One read of the clock for both, and one look at the local time zone a
// second: every zone is a whole number of seconds away from UTC, so within
// one second of UTC the texts stay. A change of zone shows from the next
// second on.
TimeSource::Texts SystemTimeSource::texts() const
{
    const qint64 ms = m_now();
    const qint64 second = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    if (m_texts.time.isEmpty() || second != m_second) {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(ms);
        m_texts = {now.time().toString(u"hh:mm:ss"), now.date().toString(u"MM-dd-yyyy"), ms,
                   now.offsetFromUtc()};
        m_second = second;
    }
    m_texts.msecs = ms;
    return m_texts;
}

std::unique_ptr<TimeSource> createSystemTimeSource()
{
    return std::make_unique<SystemTimeSource>();
}
