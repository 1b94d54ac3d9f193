#include "clock/ClockReading.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

// A reading of the clock: the numbers the hourly signal tests and the texts
// the labels show come from the same moment, and the texts are the local
// time and date in their fixed forms.
class TestClockReading : public QObject {
    Q_OBJECT
private slots:
    void numbersAndTexts_data();
    void numbersAndTexts();
    void texts_data();
    void texts();
};

namespace {

qint64 utc(const char *isoTime)
{
    return QDateTime::fromString(QLatin1String(isoTime), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

} // namespace

void TestClockReading::numbersAndTexts_data()
{
    QTest::addColumn<qint64>("msecs");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("shown"); // time, then date
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");

    QTest::newRow("a full hour") << utc("2024-01-15T15:00:00.400Z") << 0 << "15:00:00 01-15-2024"
                                 << 0 << 0;
    QTest::newRow("UTC's full hour is not Kathmandu's")
        << utc("2024-01-15T04:00:00.000Z") << (5 * 3600 + 45 * 60) << "09:45:00 01-15-2024" << 45
        << 0;
    QTest::newRow("Kathmandu's own full hour")
        << utc("2024-01-15T04:15:00.999Z") << (5 * 3600 + 45 * 60) << "10:00:00 01-15-2024" << 0
        << 0;
    QTest::newRow("west of UTC, the day before")
        << utc("2024-01-15T02:00:00.000Z") << -(3 * 3600 + 30 * 60) << "22:30:00 01-14-2024" << 30
        << 0;
    QTest::newRow("the last second before the hour")
        << utc("2024-12-31T22:59:59.999Z") << 3600 << "23:59:59 12-31-2024" << 59 << 59;
    QTest::newRow("before 1970") << qint64(-1) << 0 << "23:59:59 12-31-1969" << 59 << 59;
    QTest::newRow("1970, east of UTC")
        << qint64(-1000) << 3600 << "00:59:59 01-01-1970" << 59 << 59;
}

void TestClockReading::numbersAndTexts()
{
    QFETCH(qint64, msecs);
    QFETCH(int, offset);
    QFETCH(QString, shown);
    QFETCH(int, minute);
    QFETCH(int, second);

    ClockReading reading;
    reading.read({msecs, offset});
    QCOMPARE(reading.time() + u' ' + reading.date(), shown);
    QCOMPARE(reading.minute(), minute);
    QCOMPARE(reading.second(), second);
    const TimeSource::Instant instant{msecs, offset};
    QCOMPARE(reading.moment(), instant.second());
}

void TestClockReading::texts_data()
{
    QTest::addColumn<int>("offset");
    QTest::newRow("UTC") << 0;
    QTest::newRow("+9") << 9 * 3600;
    QTest::newRow("-5:30") << -(5 * 3600 + 30 * 60);
}

void TestClockReading::texts()
{
    // One reading kept across a run of moments, as the clock keeps it:
    // every text is the one the toolkit's own formatting gives.
    QFETCH(int, offset);
    ClockReading reading;
    const qint64 start = utc("2023-12-31T23:58:30.000Z");
    for (qint64 ms = start; ms < start + 4 * 60 * 1000; ms += 450) {
        reading.read({ms, offset});
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone(offset));
        QCOMPARE(reading.time(), local.time().toString(u"hh:mm:ss"));
        QCOMPARE(reading.date(), local.date().toString(u"MM-dd-yyyy"));
    }
}

QTEST_MAIN(TestClockReading)
#include "tst_clockreading.moc"
