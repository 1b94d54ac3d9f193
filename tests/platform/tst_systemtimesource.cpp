#include "clock/ClockReading.h"
#include "platform/SystemTimeSource.h"

#include <QDateTime>
#include <QLocale>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>

// The machine's clock as the clock shows it: the process's time zone
// decides the hour and the date, and the user's locale changes nothing.
namespace {

// The time and the date, in that order, from one reading.
QString shown(ClockReading &reading, const TimeSource &source)
{
    reading.read(source.now());
    return reading.time() + u' ' + reading.date();
}

qint64 utc(const char *isoTime)
{
    return QDateTime::fromString(QLatin1String(isoTime), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

void setZone(const QByteArray &tz)
{
    if (tz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", tz);
    tzset();
}

// The child's part in locales(): prints what the texts and the locale are.
constexpr char ChildVariable[] = "VELMORA_TIME_TEXTS_AT";

int printTexts(const QByteArray &at)
{
    std::setlocale(LC_ALL, "");
    const SystemTimeSource source([ms = at.toLongLong()] { return ms; });
    ClockReading reading;
    std::printf("%s\n%s\n%s\n", shown(reading, source).toUtf8().constData(),
                std::setlocale(LC_TIME, nullptr),
                QLocale::system()
                    .toString(QDateTime::fromMSecsSinceEpoch(at.toLongLong()), QLocale::LongFormat)
                    .toUtf8()
                    .constData());
    return 0;
}

} // namespace

class TestSystemTimeSource : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { setZone(m_zone); }
    void zones_data();
    void zones();
    void textsFollowTheSecond_data();
    void textsFollowTheSecond();
    void locales_data();
    void locales();

private:
    QByteArray m_zone = qgetenv("TZ");
};

void TestSystemTimeSource::zones_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<qint64>("at");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("millisecond");

    // Half-hour and 45-minute zones: the full hour of UTC is not theirs.
    QTest::newRow("Kolkata +5:30, UTC's full hour")
        << QByteArray("Asia/Kolkata") << utc("2024-01-15T04:00:00.000Z") << "09:30:00"
        << "01-15-2024" << 0;
    QTest::newRow("Kolkata +5:30, its own full hour")
        << QByteArray("Asia/Kolkata") << utc("2024-01-15T04:30:00.250Z") << "10:00:00"
        << "01-15-2024" << 250;
    QTest::newRow("Kathmandu +5:45, the last moment of the year")
        << QByteArray("Asia/Kathmandu") << utc("2023-12-31T18:14:59.999Z") << "23:59:59"
        << "12-31-2023" << 999;
    QTest::newRow("Kathmandu +5:45, the new year")
        << QByteArray("Asia/Kathmandu") << utc("2023-12-31T18:15:00.000Z") << "00:00:00"
        << "01-01-2024" << 0;
    QTest::newRow("St John's -3:30, the day before in UTC's early hours")
        << QByteArray("America/St_Johns") << utc("2024-01-15T02:00:00.000Z") << "22:30:00"
        << "01-14-2024" << 0;
    QTest::newRow("a zone written out, without the zone files")
        << QByteArray("<+0545>-5:45") << utc("2024-02-29T06:15:07.000Z") << "12:00:07"
        << "02-29-2024" << 0;

    // Summer time, both ways. Spring forward: 02:00 to 02:59 never shows.
    QTest::newRow("Berlin, last second before spring forward")
        << QByteArray("Europe/Berlin") << utc("2024-03-31T00:59:59.000Z") << "01:59:59"
        << "03-31-2024" << 0;
    QTest::newRow("Berlin, spring forward")
        << QByteArray("Europe/Berlin") << utc("2024-03-31T01:00:00.000Z") << "03:00:00"
        << "03-31-2024" << 0;
    // Fall back: 02:00 to 02:59 shows twice.
    QTest::newRow("Berlin, 02:00 the first time")
        << QByteArray("Europe/Berlin") << utc("2024-10-27T00:00:00.000Z") << "02:00:00"
        << "10-27-2024" << 0;
    QTest::newRow("Berlin, last second of summer time")
        << QByteArray("Europe/Berlin") << utc("2024-10-27T00:59:59.000Z") << "02:59:59"
        << "10-27-2024" << 0;
    QTest::newRow("Berlin, 02:00 the second time")
        << QByteArray("Europe/Berlin") << utc("2024-10-27T01:00:00.000Z") << "02:00:00"
        << "10-27-2024" << 0;
    QTest::newRow("New York, spring forward")
        << QByteArray("America/New_York") << utc("2024-03-10T07:00:00.000Z") << "03:00:00"
        << "03-10-2024" << 0;
    QTest::newRow("New York, 01:00 the second time")
        << QByteArray("America/New_York") << utc("2024-11-03T06:00:00.000Z") << "01:00:00"
        << "11-03-2024" << 0;
    // Lord Howe moves by half an hour: 02:00 becomes 02:30.
    QTest::newRow("Lord Howe, half an hour forward")
        << QByteArray("Australia/Lord_Howe") << utc("2023-09-30T15:30:00.000Z") << "02:30:00"
        << "10-01-2023" << 0;
}

void TestSystemTimeSource::zones()
{
    QFETCH(QByteArray, tz);
    QFETCH(qint64, at);
    QFETCH(QString, time);
    QFETCH(QString, date);
    QFETCH(int, millisecond);

    setZone(tz);
    qint64 now = at;
    const SystemTimeSource source([&now] { return now; });
    ClockReading reading;
    QCOMPARE(shown(reading, source), time + u' ' + date);
    QCOMPARE(source.millisecond(), millisecond);

    // The zone changed while the program runs is followed from the next
    // second on.
    setZone("UTC");
    now += 1000;
    QCOMPARE(shown(reading, source).left(8),
             QDateTime::fromMSecsSinceEpoch(now, Qt::UTC).toString(u"hh:mm:ss"));
}

void TestSystemTimeSource::textsFollowTheSecond_data()
{
    // Two reads of both texts in a row; what the second read must say.
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("then");
    QTest::addColumn<QString>("texts");
    const qint64 seven = utc("2024-01-15T10:00:07.000Z");
    QTest::newRow("later in the same second") << seven << seven + 999 << "10:00:07 01-15-2024";
    QTest::newRow("the next second") << seven + 999 << seven + 1000 << "10:00:08 01-15-2024";
    QTest::newRow("a second back") << seven + 1500 << seven + 500 << "10:00:07 01-15-2024";
    QTest::newRow("a day back, same time of day")
        << seven << seven - 86400 * 1000 << "10:00:07 01-14-2024";
    QTest::newRow("before 1970, into the next second")
        << qint64(-1001) << qint64(-1000) << "23:59:59 12-31-1969";
    QTest::newRow("the last millisecond before 1970, then 1970")
        << qint64(-1) << qint64(0) << "00:00:00 01-01-1970";
}

void TestSystemTimeSource::textsFollowTheSecond()
{
    QFETCH(qint64, first);
    QFETCH(qint64, then);
    QFETCH(QString, texts);
    setZone("UTC");
    qint64 now = first;
    const SystemTimeSource source([&now] { return now; });
    ClockReading reading;
    shown(reading, source);
    now = then;
    QCOMPARE(shown(reading, source), texts);

    // A new zone shows from the next second on.
    setZone("Asia/Tokyo");
    QCOMPARE(shown(reading, source).left(8), texts.left(8));
    now += 1000;
    QCOMPARE(shown(reading, source).left(8),
             QDateTime::fromMSecsSinceEpoch(now, Qt::UTC).addSecs(9 * 3600).toString(u"hh:mm:ss"));
}

void TestSystemTimeSource::locales_data()
{
    QTest::addColumn<QString>("locale");

    // Digits, names and eras of their own: Arabic and Persian digits,
    // Hindi names, the Thai era's years.
    QTest::newRow("Arabic, Egypt") << "ar_EG.UTF-8";
    QTest::newRow("Persian, Iran") << "fa_IR.UTF-8";
    QTest::newRow("Hindi, India") << "hi_IN.UTF-8";
    QTest::newRow("Thai") << "th_TH.UTF-8";
}

void TestSystemTimeSource::locales()
{
    QFETCH(QString, locale);

    // The locale is the process's own from its start, so each runs in a
    // child of this test.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(ChildVariable), QString::number(utc("2024-01-15T04:30:07.000Z")));
    env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Kolkata"));
    for (const char *name : {"LANG", "LC_ALL", "LC_TIME", "LC_NUMERIC"})
        env.insert(QLatin1String(name), locale);
    env.remove(QStringLiteral("LANGUAGE"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);

    // The locale was there and writes the moment in its own way, so the
    // check below means something.
    QVERIFY2(lines[1] == locale,
             qPrintable(QStringLiteral("the C library lacks %1 (scripts/setup.sh installs "
                                       "locales-all); it runs as %2")
                            .arg(locale, lines[1])));
    QVERIFY2(
        std::any_of(lines[2].cbegin(), lines[2].cend(), [](QChar c) { return c.unicode() > 0x7f; }),
        qPrintable(lines[2]));

    QCOMPARE(lines[0], QStringLiteral("10:00:07 01-15-2024"));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray at = qgetenv(ChildVariable);
    if (!at.isEmpty())
        return printTexts(at);
    TestSystemTimeSource test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_systemtimesource.moc"
