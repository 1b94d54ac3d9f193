#include "platform/SystemTimeSource.h"

#include <QDateTime>

SystemTimeSource::SystemTimeSource(std::function<qint64()> now)
    : m_now(now ? std::move(now) : [] { return QDateTime::currentMSecsSinceEpoch(); })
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

// One read of the clock, and so one look at the local time zone, for both.
TimeSource::Texts SystemTimeSource::texts() const
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_now());
    return {now.time().toString(u"hh:mm:ss"), now.date().toString(u"MM-dd-yyyy")};
}

std::unique_ptr<TimeSource> createSystemTimeSource()
{
    return std::make_unique<SystemTimeSource>();
}
