#include "settings/SettingKey.h"
#include "settings/SettingsStore.h"
#include "settings/StoreLock.h"
#include "tests/support/LockHolder.h"
#include "tests/support/TempStore.h"

#include <QFile>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A change that waits for another program's lock lets the program go on
// through its waiter, and the changes asked for meanwhile are neither lost
// nor made out of order.
class StoreWaitTest : public QObject {
    Q_OBJECT

private slots:
    // The events of the thread are handled while a change waits: here a
    // timer of the program lets the holder go, so the change can only be
    // made if the timer ran during the wait (else it gives up after 10 s).
    void timeGoesOnWhileAChangeWaits()
    {
        TempStore t;
        LockHolder holder(t.file());
        QVERIFY(holder.isHeld());
        t.store.setWaiter(&SettingsStore::keepEventsGoing);
        int ticks = 0;
        QTimer timer;
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, this, [&] {
            if (++ticks == 20)
                holder.release();
        });
        timer.start();

        QCOMPARE(t.store.set(Keys::Size, 1), SettingsStore::Status::Ok);
        QCOMPARE(ticks, 20);
        QCOMPARE(contents(t.file()), "[Zantor]\nSize=1\n");
    }

    // Changes asked for while one waits (a menu command, a dialog's OK),
    // each from the waiter of the one before, so each waits inside the
    // other: once the holder goes, all are made, oldest first, and each
    // toggle turns over what the one before it wrote.
    void changesAskedWhileOneWaits_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("asked"); // the first waits, the rest come while it does
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("two toggles") << QByteArray() << QStringList{"toggle", "toggle"}
                                     << QByteArray("[Zantor]\nWinpos=0\n");
        QTest::newRow("three toggles")
            << QByteArray("[Zantor]\nWinpos=0\n") << QStringList{"toggle", "toggle", "toggle"}
            << QByteArray("[Zantor]\nWinpos=1\n");
        QTest::newRow("four toggles") << QByteArray("[Zantor]\nWinpos=1\n")
                                      << QStringList{"toggle", "toggle", "toggle", "toggle"}
                                      << QByteArray("[Zantor]\nWinpos=1\n");
        QTest::newRow("the later value stands")
            << QByteArray("[Zantor]\nSize=0\n") << QStringList{"mini", "normal"}
            << QByteArray("[Zantor]\nSize=0\n");
        QTest::newRow("in the order asked")
            << QByteArray() << QStringList{"mini", "wave", "place"}
            << QByteArray("[Zantor]\nSize=1\nSoundMode=2\nWaveFile=/tmp/a.wav\n"
                          "SetPositionTop=-300\nSetPositionLeft=15\n");
        QTest::newRow("a delete among them")
            << QByteArray("[Quellin]\nInstall=Yes\n[Zantor]\nSize=0\n")
            << QStringList{"mini", "delete old", "wave"}
            << QByteArray("[Zantor]\nSize=1\nSoundMode=2\nWaveFile=/tmp/a.wav\n");
    }

    void changesAskedWhileOneWaits()
    {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, asked);
        QFETCH(QByteArray, after);

        TempStore t;
        if (!before.isEmpty()) {
            QFile f(t.file());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        LockHolder holder(t.file());
        QVERIFY(holder.isHeld());
        SettingsStore &store = t.store;
        const QMap<QString, std::function<SettingsStore::Status()>> commands{
            {"toggle",
             [&] { return store.set(Keys::Winpos, !store.get(Keys::Winpos).value_or(false)); }},
            {"mini", [&] { return store.set(Keys::Size, 1); }},
            {"normal", [&] { return store.set(Keys::Size, 0); }},
            {"wave",
             [&] {
                 return store.apply(SettingsStore::Change()
                                        .set(Keys::SoundMode, 2)
                                        .set(Keys::WaveFile, QStringLiteral("/tmp/a.wav")));
             }},
            {"place",
             [&] {
                 return store.writeTogether({{Keys::SetPositionTop, QStringLiteral("-300")},
                                             {Keys::SetPositionLeft, QStringLiteral("15")}});
             }},
            {"delete old", [&] { return store.deleteSection(Keys::Old); }},
        };

        // Each pause of whichever change waits innermost asks for the next
        // change; after the last, a few pauses more, and the holder goes.
        qsizetype next = 1;
        int pausesAfter = 0;
        QList<SettingsStore::Status> statuses(asked.size(), SettingsStore::Status::NotFound);
        store.setWaiter([&](std::chrono::microseconds) {
            if (next < asked.size()) {
                const qsizetype i = next++;
                statuses[i] = commands.value(asked[i])();
            } else if (++pausesAfter == 5) {
                holder.release();
            }
        });

        statuses[0] = commands.value(asked[0])();
        QCOMPARE(next, asked.size());
        QCOMPARE(statuses, QList<SettingsStore::Status>(asked.size(), SettingsStore::Status::Ok));
        QCOMPARE(contents(t.file()), after);
        store.setWaiter({});
        QCOMPARE(TempStore::entriesOf(t.file()), t.entries()); // reads see the file again
    }

    // A read while a change waits sees the change as made; a value that
    // another program writes meanwhile shows beside it.
    void readsSeeTheWaitingChange()
    {
        TempStore t;
        t.put("Zantor", {{"Size", "0"}});
        LockHolder holder(t.file());
        QVERIFY(holder.isHeld());
        QStringList seen;
        int pauses = 0;
        t.store.setWaiter([&](std::chrono::microseconds) {
            if (++pauses == 1) {
                {
                    QFile f(t.file());
                    QVERIFY(f.open(QIODevice::WriteOnly));
                    f.write("[Zantor]\nSize=0\nWinpos=1\n"); // an editor, which takes no lock
                }
                seen << t.store.read(Keys::Size) << t.store.read(Keys::Winpos)
                     << t.store.read(Keys::SoundMode);
            } else if (pauses == 3) {
                holder.release();
            }
        });
        QCOMPARE(t.store.set(Keys::Size, 1), SettingsStore::Status::Ok);
        QCOMPARE(seen, (QStringList{"1", "1", "0"}));
        QCOMPARE(contents(t.file()), "[Zantor]\nSize=1\nWinpos=1\n");
    }
};

QTEST_GUILESS_MAIN(StoreWaitTest)
#include "StoreWaitTest.moc"
