#include "platform/SystemTimeSource.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

// QTime and QDate format with the C locale, so digits and separators never
// change with the user's locale.
QString SystemTimeSource::timeText() const
{
    return QTime::currentTime().toString(u"hh:mm:ss");
}

QString SystemTimeSource::dateText() const
{
    return QDate::currentDate().toString(u"MM-dd-yyyy");
}

// One read of the clock, and so one look at the local time zone, for both.
TimeSource::Texts SystemTimeSource::texts() const
{
    const QDateTime now = QDateTime::currentDateTime();
    return {now.time().toString(u"hh:mm:ss"), now.date().toString(u"MM-dd-yyyy")};
}

std::unique_ptr<TimeSource> createSystemTimeSource()
{
    return std::make_unique<SystemTimeSource>();
}
