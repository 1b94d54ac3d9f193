#include "clock/ClockReading.h"
#include "clock/HourlySignal.h"
#include "clock/WholeSecondTimer.h"
#include "tests/support/ClockFixture.h"
#include "tests/support/ClockFormTestAccess.h"
#include "tests/support/FindByName.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimeZone>
#include <QtTest>
#include <algorithm>
#include <memory>

// The hourly signal as the tick runs it: which ticks sound, and what sounds.
class TimeSignalCheckTest : public QObject {
    Q_OBJECT

    struct Clock : ClockFixture {
        Clock() { create(); }
        // Runs one tick per time text: the 150 ms tick, or the tick on the
        // whole second for a text that starts with "|".
        void ticks(const QStringList &times)
        {
            for (const QString &t : times) {
                if (t.startsWith(u'|')) {
                    time.set(t.mid(1));
                    ClockFormTestAccess{*form}.SecondTimerTimer();
                } else {
                    time.set(t);
                    ClockFormTestAccess{*form}.TIMETimerTimer();
                }
            }
        }
    };

    // The signal alone, on a temporary store and a fake player.
    struct Signal {
        TempStore temp;
        FakeSoundPlayer sound;
        FakeTimeSource time;
        HourlySignal signal{temp.store, sound};
        ClockReading reading;
        void ticks(const QStringList &times)
        {
            for (const QString &t : times) {
                time.set(t);
                reading.read(time.now());
                signal.check(reading);
            }
        }
    };

private slots:
    void ticks_data();
    void ticks();
    void wallClock_data();
    void wallClock();
    void preparedAhead_data();
    void preparedAhead();
    void everyHourIsSignalled();
    void modeIsReadAtEverySignal();
    void dialogsReadingIsMadeReady();
    void playTimeSignal_data();
    void playTimeSignal();
};

void TimeSignalCheckTest::ticks_data()
{
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<int>("sounded");
    // 1: the last full hour that sounded, shown once more, stays silent
    // (its moment is the one signalled); 0: it sounds again.
    QTest::addColumn<int>("chimeDone");

    // The ticks of a running clock: every 150 ms, and one just after each
    // whole second ("|"), which is the first of its second.
    QTest::newRow("start in second 00 sounds at the first tick")
        << QStringList{"15:00:00"} << 1 << 1;
    QTest::newRow("the whole-second tick sounds, the rest of second 00 does not")
        << QStringList{"14:59:59", "|15:00:00", "15:00:00", "15:00:00",
                       "15:00:00", "15:00:00",  "15:00:00", "15:00:00"}
        << 1 << 1;
    QTest::newRow("seven 150 ms ticks of second 00 sound once")
        << QStringList{"14:59:59", "15:00:00", "15:00:00", "15:00:00",
                       "15:00:00", "15:00:00", "15:00:00", "15:00:00"}
        << 1 << 1;
    QTest::newRow("a 150 ms tick first, then the whole-second tick: once")
        << QStringList{"15:00:00", "|15:00:00", "15:00:00"} << 1 << 1;
    QTest::newRow("second 01 clears the flag")
        << QStringList{"|15:00:00", "15:00:00", "|15:00:01"} << 1 << 0;
    QTest::newRow("start in second 01: silent until the next hour")
        << QStringList{"15:00:01", "|15:00:02", "15:59:59"} << 0 << 0;
    QTest::newRow("skipped second 00: that hour stays silent, no catch-up")
        << QStringList{"15:59:59", "|16:00:01", "16:00:02"} << 0 << 0;
    // A step, a stop or a stall right after the signal: second 01 never
    // shows, and still the next hour sounds.
    QTest::newRow("skipped second 01: the next hour still sounds")
        << QStringList{"|15:00:00", "15:00:02", "16:00:00", "16:00:01", "17:00:00"} << 3 << 1;
    QTest::newRow("stopped across the end of the hour's minute: the next hour sounds")
        << QStringList{"|15:00:00", "|15:01:05", "|15:59:59", "|16:00:00"} << 2 << 1;
    QTest::newRow("clock set back to the full hour after second 01 sounds again")
        << QStringList{"15:00:00", "15:00:01", "15:00:05", "15:00:00"} << 2 << 1;
    QTest::newRow("clock set back within second 00 does not sound again")
        << QStringList{"|15:00:00", "15:00:00", "|15:00:00"} << 1 << 1;
    QTest::newRow("clock set back from a later minute to the full hour sounds again")
        << QStringList{"|15:00:00", "|15:20:00", "|15:00:00"} << 2 << 1;
    QTest::newRow("second 00 of another minute is no full hour")
        << QStringList{"15:01:00", "15:10:00", "15:00:10", "00:30:00"} << 0 << 0;
    QTest::newRow("only minute and second count, not the hour")
        << QStringList{"00:00:00", "00:00:01", "23:00:00"} << 2 << 1;
    // Summer time: the hour 02 is skipped in spring and seen twice in autumn.
    QTest::newRow("clocks forward: 01:59:59 then 03:00:00 sounds once")
        << QStringList{"|01:59:59", "|03:00:00", "03:00:00", "|03:00:01"} << 1 << 0;
    QTest::newRow("clocks back: 02:00:00 twice sounds twice")
        << QStringList{"|02:00:00", "|02:00:01", "|02:59:59", "|02:00:00"} << 2 << 1;
}

void TimeSignalCheckTest::ticks()
{
    QFETCH(QStringList, times);
    QFETCH(int, sounded);
    QFETCH(int, chimeDone);

    Clock clock;
    clock.temp.put("Zantor", {{"SoundMode", "1"}});
    clock.ticks(times);
    QCOMPARE(clock.sound.calls.count(QStringLiteral("beep")), sounded);
    QCOMPARE(clock.sound.calls.size(), sounded);
    QString lastHour;
    for (const QString &t : times) {
        if (t.endsWith(QLatin1String(":00:00")))
            lastHour = t.mid(t.startsWith(u'|') ? 1 : 0);
    }
    if (sounded > 0) {
        clock.ticks({lastHour});
        QCOMPARE(clock.sound.calls.size(), sounded + (chimeDone ? 0 : 1));
    }
}

void TimeSignalCheckTest::wallClock_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("start"); // the wall clock at the start, UTC
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("sounded"); // the time shown at each signal

    // Events at a moment in seconds after the start, on the machine's own
    // steady clock: "S step MS" moves the wall clock by MS ms, "S jump T"
    // sets it to T (UTC), "S stop MS" stops the program for MS ms, "S end".
    const QString utc = QStringLiteral("UTC");
    QTest::newRow("hour crossed") << utc << "2024-01-15T14:59:58.000Z" << QStringList{"4 end"}
                                  << QStringList{"15:00:00"};
    QTest::newRow("step -1 s at 15:00:00.4: 14:59:59, then 15:00:00 again, once")
        << utc << "2024-01-15T14:59:58.000Z" << QStringList{"2.4 step -1000", "5 end"}
        << QStringList{"15:00:00"};
    QTest::newRow("step -0.3 s at 15:00:00.2: once")
        << utc << "2024-01-15T14:59:58.000Z" << QStringList{"2.2 step -300", "5 end"}
        << QStringList{"15:00:00"};
    QTest::newRow("step +2 s at 15:00:00.5, then 16:00 sounds")
        << utc << "2024-01-15T14:59:58.000Z"
        << QStringList{"2.5 step 2000", "4 jump 2024-01-15T15:59:58.000Z", "8 end"}
        << QStringList{"15:00:00", "16:00:00"};
    QTest::newRow("stopped 5 s from 15:00:00.5, then 16:00 sounds")
        << utc << "2024-01-15T14:59:58.000Z"
        << QStringList{"2.5 stop 5000", "9 jump 2024-01-15T15:59:58.000Z", "13 end"}
        << QStringList{"15:00:00", "16:00:00"};
    QTest::newRow("stopped across all of second 00: none, none late")
        << utc << "2024-01-15T14:59:58.000Z" << QStringList{"1.5 stop 2000", "6 end"}
        << QStringList{};
    QTest::newRow("step -5 s at 15:00:02.3: 15:00:00 shown again after 15:00:01")
        << utc << "2024-01-15T14:59:58.000Z" << QStringList{"4.3 step -5000", "9 end"}
        << QStringList{"15:00:00", "15:00:00"};
    QTest::newRow("set back 1 h at 15:00:03, then on to 15:00 again")
        << utc << "2024-01-15T14:59:58.000Z"
        << QStringList{"5 step -3600000", "7 jump 2024-01-15T14:59:58.000Z", "11 end"}
        << QStringList{"15:00:00", "15:00:00"};
    QTest::newRow("jump +1 h at 15:00:00.4 into 16:00:00: a new hour sounds")
        << utc << "2024-01-15T14:59:58.000Z" << QStringList{"2.4 step 3600000", "5 end"}
        << QStringList{"15:00:00", "16:00:00"};
    // 02:00 CEST and 02:00 CET an hour later: the same text, two hours.
    QTest::newRow("Berlin, clocks back: 02:00 twice")
        << "Europe/Berlin"
        << "2024-10-26T23:59:58.000Z" << QStringList{"4 jump 2024-10-27T00:59:58.000Z", "8 end"}
        << QStringList{"02:00:00", "02:00:00"};
    QTest::newRow("Berlin, clocks forward: 01:59:59, then 03:00:00")
        << "Europe/Berlin"
        << "2024-03-31T00:59:58.000Z" << QStringList{"4 end"} << QStringList{"03:00:00"};
    QTest::newRow("Kolkata: the zone's own full hour, not UTC's")
        << "Asia/Kolkata"
        << "2024-01-15T04:59:58.000Z" << QStringList{"4 jump 2024-01-15T05:29:58.000Z", "8 end"}
        << QStringList{"11:00:00"};
    QTest::newRow("started during second 00: sounds")
        << utc << "2024-01-15T15:00:00.300Z" << QStringList{"3 end"} << QStringList{"15:00:00"};
    QTest::newRow("started at second 01: silent")
        << utc << "2024-01-15T15:00:01.000Z" << QStringList{"3 end"} << QStringList{};
}

void TimeSignalCheckTest::wallClock()
{
    // The clock's two timers as the event loop runs them: the 150 ms tick,
    // and the tick armed from the wall clock for just after each second. A
    // stopped program runs each timer that fell due once when it goes on.
    QFETCH(QString, zone);
    QFETCH(QString, start);
    QFETCH(QStringList, events);
    QFETCH(QStringList, sounded);

    const QTimeZone tz(zone.toLatin1());
    QVERIFY2(tz.isValid(), qPrintable(zone));
    const qint64 wallAtStart = QDateTime::fromString(start, Qt::ISODateWithMs).toMSecsSinceEpoch();
    qint64 shift = 0; // wall clock - steady clock
    qint64 now = 0;   // steady clock, ms

    Clock clock;
    clock.temp.put("Zantor", {{"SoundMode", "1"}});
    auto *label = findByName<QLabel>(clock.form.get(), "TimeLBL");
    QStringList heard;
    auto readClock = [&] {
        const qint64 wall = wallAtStart + now + shift;
        clock.time.setMoment(
            wall, tz.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(wall, QTimeZone::utc())));
    };
    auto tick = [&](void (ClockFormTestAccess::*handler)()) {
        readClock();
        const qsizetype before = clock.sound.calls.size();
        (ClockFormTestAccess{*clock.form}.*handler)();
        if (clock.sound.calls.size() != before)
            heard << label->text();
    };
    auto armSecond = [&] {
        readClock();
        return now + WholeSecondTimer::delayAt(clock.time.microsecond());
    };

    // Start-up runs one tick, then starts the timers.
    tick(&ClockFormTestAccess::TIMETimerTimer);
    qint64 nextTick = now + 150;
    qint64 nextSecond = armSecond();
    for (const QString &event : events) {
        const QStringList parts = event.split(u' ');
        const qint64 at = qint64(parts[0].toDouble() * 1000);
        while (std::min(nextTick, nextSecond) < at) {
            now = std::min(nextTick, nextSecond);
            if (now == nextSecond) {
                tick(&ClockFormTestAccess::SecondTimerTimer);
                nextSecond = armSecond();
            } else {
                tick(&ClockFormTestAccess::TIMETimerTimer);
                nextTick += 150;
            }
        }
        now = at;
        const QString what = parts.value(1);
        if (what == u"step") {
            shift += parts[2].toLongLong();
        } else if (what == u"jump") {
            shift = QDateTime::fromString(parts[2], Qt::ISODateWithMs).toMSecsSinceEpoch()
                    - wallAtStart - now;
        } else if (what == u"stop") {
            now += parts[2].toLongLong();
            // What fell due while it stood runs once, the earlier first.
            const bool secondFirst = nextSecond < nextTick;
            for (int i = 0; i < 2; ++i) {
                if ((i == 0) == secondFirst) {
                    if (nextSecond <= now) {
                        tick(&ClockFormTestAccess::SecondTimerTimer);
                        nextSecond = armSecond();
                    }
                } else if (nextTick <= now) {
                    tick(&ClockFormTestAccess::TIMETimerTimer);
                    nextTick = now + 150;
                }
            }
        } else {
            QCOMPARE(what, QStringLiteral("end"));
        }
    }
    QCOMPARE(heard, sounded);
}

void TimeSignalCheckTest::preparedAhead_data()
{
    QTest::addColumn<QStringList>("steps"); // ticks, and "Key=value" saved to the store
    QTest::addColumn<QStringList>("sounded");
    QTest::addColumn<QStringList>("prepared");

    // 14:00 reads mode 2 and the file a; what the store says at 15:00 sounds.
    const QStringList hour14{"|14:00:00", "|14:00:01", "|14:59:58"};
    QTest::newRow("mode 2: ready in the last second, played at the hour")
        << hour14 + QStringList{"|14:59:59", "14:59:59", "|15:00:00", "15:00:00", "|15:00:01"}
        << QStringList{"play:/s/a.wav", "play:/s/a.wav"} << QStringList{"prepare:/s/a.wav"};
    QTest::newRow("mode saved as 1 before the hour: dropped, the beep")
        << hour14 + QStringList{"SoundMode=1", "|14:59:59", "|15:00:00"}
        << QStringList{"play:/s/a.wav", "beep"} << QStringList{"prepare:/s/a.wav", "drop"};
    QTest::newRow("mode saved as 0 before the hour: dropped, silent")
        << hour14 + QStringList{"|14:59:59", "SoundMode=0", "|15:00:00"}
        << QStringList{"play:/s/a.wav"} << QStringList{"prepare:/s/a.wav", "drop"};
    QTest::newRow("another file saved: the one in the store plays")
        << hour14 + QStringList{"|14:59:59", "WaveFile=/s/b.wav", "|15:00:00"}
        << QStringList{"play:/s/a.wav", "play:/s/b.wav"} << QStringList{"prepare:/s/a.wav"};
    QTest::newRow("stepped back out of the last second: dropped")
        << hour14 + QStringList{"|14:59:59", "|14:59:30", "|14:59:31"}
        << QStringList{"play:/s/a.wav"} << QStringList{"prepare:/s/a.wav", "drop"};
    QTest::newRow("stepped on past the hour: dropped, no sound")
        << hour14 + QStringList{"|14:59:59", "|15:00:05"} << QStringList{"play:/s/a.wav"}
        << QStringList{"prepare:/s/a.wav", "drop"};
    // The store is not read before the hour: what it held then counts.
    QTest::newRow("mode 1 read last: nothing made ready, though 2 is saved")
        << QStringList{"SoundMode=1", "|14:00:00", "SoundMode=2", "|14:59:59", "|15:00:00"}
        << QStringList{"beep", "play:/s/a.wav"} << QStringList{};
    QTest::newRow("the first hour of a run: nothing read yet, nothing made ready")
        << QStringList{"|14:59:58", "|14:59:59", "|15:00:00"} << QStringList{"play:/s/a.wav"}
        << QStringList{};
}

void TimeSignalCheckTest::preparedAhead()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, sounded);
    QFETCH(QStringList, prepared);

    Clock clock;
    clock.temp.put("Zantor", {{"SoundMode", "2"}, {"WaveFile", "/s/a.wav"}});
    for (const QString &step : steps) {
        const qsizetype is = step.indexOf(u'=');
        if (is > 0)
            clock.temp.put("Zantor", {{step.left(is), step.mid(is + 1)}});
        else
            clock.ticks({step});
    }
    QCOMPARE(clock.sound.calls, sounded);
    QCOMPARE(clock.sound.prepared, prepared);
}

void TimeSignalCheckTest::everyHourIsSignalled()
{
    // A day of ticks around every full hour: 24 signals.
    Clock clock;
    clock.temp.put("Zantor", {{"SoundMode", "1"}});
    for (int h = 0; h < 24; ++h) {
        const QString hh = QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
        clock.ticks({hh + ":00:00", hh + ":00:00", hh + ":00:01", hh + ":30:00"});
    }
    QCOMPARE(clock.sound.calls.size(), 24);
}

void TimeSignalCheckTest::modeIsReadAtEverySignal()
{
    // A choice saved between two full hours applies at the second of them,
    // and the file is read afresh as well.
    Signal clock;
    clock.temp.put("Zantor", {{"SoundMode", "2"}, {"WaveFile", "/sounds/a.wav"}});
    clock.ticks({"15:00:00", "15:00:01"});
    clock.temp.store.write(Keys::WaveFile, QStringLiteral("/sounds/b.wav"));
    clock.ticks({"16:00:00", "16:00:01"});
    clock.temp.store.write(Keys::SoundMode, QStringLiteral("1"));
    clock.ticks({"17:00:00", "17:00:01"});
    clock.temp.store.write(Keys::SoundMode, QStringLiteral("0"));
    clock.ticks({"18:00:00", "18:00:01"});
    QCOMPARE(clock.sound.calls, QStringList({"play:/sounds/a.wav", "play:/sounds/b.wav", "beep"}));
    // Mode 0 read last: nothing is made ready for the next hour.
    clock.ticks({"18:59:59"});
    QCOMPARE(clock.sound.prepared, QStringList());
}

void TimeSignalCheckTest::dialogsReadingIsMadeReady()
{
    // The choice the time-signal dialog read when it opened is made ready
    // in the hour's last second, as one the signal read itself would be.
    Clock clock;
    clock.temp.put("Zantor", {{"SoundMode", "2"}, {"WaveFile", "/s/a.wav"}});
    clock.ticks({"|14:59:58"});
    bool seen = false;
    QTimer::singleShot(0, clock.form.get(), [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            seen = true;
            d->reject();
        }
    });
    // Should the dialog not be the modal window then, this ends its run.
    QTimer::singleShot(10000, clock.form.get(), [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->reject();
    });
    findByName<QAction>(clock.form.get(), "mnuTSigSet")->trigger();
    QVERIFY2(seen, "the time-signal dialog, modal over the clock, after the menu command");
    QCOMPARE(clock.sound.prepared, QStringList());
    clock.ticks({"|14:59:59"});
    QCOMPARE(clock.sound.prepared, QStringList{"prepare:/s/a.wav"});
    clock.ticks({"|15:00:00"});
    QCOMPARE(clock.sound.calls.last(), QStringLiteral("play:/s/a.wav"));
}

void TimeSignalCheckTest::playTimeSignal_data()
{
    QTest::addColumn<QString>("mode"); // "<absent>" for no key
    QTest::addColumn<QString>("file"); // "<absent>" for no key
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("soundMode"); // as read: 2 makes the file read ready ahead

    const QString absent = QStringLiteral("<absent>");
    QTest::newRow("no stored mode: none") << absent << "/s/c.wav" << QStringList{} << 0;
    QTest::newRow("0: none") << "0"
                             << "/s/c.wav" << QStringList{} << 0;
    QTest::newRow("1: the beep") << "1"
                                 << "/s/c.wav" << QStringList{"beep"} << 1;
    QTest::newRow("2: the file") << "2"
                                 << "/s/c.wav" << QStringList{"play:/s/c.wav"} << 2;
    QTest::newRow("2, file missing in the store: the empty name, as it is")
        << "2" << absent << QStringList{"play:"} << 2;
    QTest::newRow("2, empty file: the empty name") << "2"
                                                   << "" << QStringList{"play:"} << 2;
    QTest::newRow("3: silent") << "3"
                               << "/s/c.wav" << QStringList{} << 3;
    QTest::newRow("-1: silent") << "-1"
                                << "/s/c.wav" << QStringList{} << -1;
    // Not a number: read as the default, none.
    QTest::newRow("unreadable: silent") << "zwei"
                                        << "/s/c.wav" << QStringList{} << 0;
    QTest::newRow("out of range: silent") << "65538"
                                          << "/s/c.wav" << QStringList{} << 0;
}

void TimeSignalCheckTest::playTimeSignal()
{
    QFETCH(QString, mode);
    QFETCH(QString, file);
    QFETCH(QStringList, calls);
    QFETCH(int, soundMode);

    Signal clock;
    if (mode != QLatin1String("<absent>"))
        clock.temp.put("Zantor", {{"SoundMode", mode}});
    if (file != QLatin1String("<absent>"))
        clock.temp.put("Zantor", {{"WaveFile", file}});
    clock.ticks({"08:00:00"});
    QCOMPARE(clock.sound.calls, calls);
    // The next hour makes ready, ahead, the file this signal read.
    clock.ticks({"08:59:59"});
    QCOMPARE(clock.sound.prepared,
             soundMode == 2 ? QStringList{"prepare:" + calls.first().mid(5)} : QStringList{});

    // Through the clock window's tick, the mode sounds in the same way and
    // the flag is set whatever the mode.
    Clock ticking;
    if (mode != QLatin1String("<absent>"))
        ticking.temp.put("Zantor", {{"SoundMode", mode}});
    if (file != QLatin1String("<absent>"))
        ticking.temp.put("Zantor", {{"WaveFile", file}});
    ticking.ticks({"08:00:00", "08:00:00", "|08:00:00"});
    QCOMPARE(ticking.sound.calls, calls);
}

QTEST_MAIN(TimeSignalCheckTest)
#include "tst_timesignalcheck.moc"
