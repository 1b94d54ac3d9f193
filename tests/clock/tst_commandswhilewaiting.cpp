#include "clock/Lamp.h"
#include "clock/PendulumSwing.h"
#include "layout/WindowGeometry.h"
#include "tests/support/ClockFixture.h"
#include "tests/support/FindByName.h"
#include "tests/support/LockHolder.h"

#include <QAction>
#include <QTest>
#include <QTimer>

// Commands that come while an earlier one's change waits for another
// program's lock (the store's waiter handles the user's input meanwhile):
// each finds the window as the earlier command left it, and once the lock
// is free the file and the window agree.
class CommandsWhileWaitingTest : public QObject {
    Q_OBJECT

private slots:
    void menuCommands_data()
    {
        QTest::addColumn<QStringList>("items"); // each chosen while the one before waits
        QTest::addColumn<QSize>("outer");       // the window's outer size
        QTest::addColumn<bool>("mini");         // the menu offers 標準サイズ
        QTest::addColumn<QString>("size");      // Size stored
        QTest::addColumn<bool>("onTop");        // 常に手前に表示 checked
        QTest::addColumn<QString>("winpos");    // Winpos stored

        // A hidden item cannot be chosen: the first command has hidden it.
        QTest::newRow("ミニサイズ twice") << QStringList{"mnuMinSize", "mnuMinSize"}
                                          << QSize(149, 174) << true << "1" << false << "<absent>";
        // The normal layout's 4470 twips are 298 pixels; the window opens
        // at the z-order call's 297.
        QTest::newRow("ミニサイズ, then 標準サイズ")
            << QStringList{"mnuMinSize", "mnuNormalSize"} << QSize(298, 255) << false << "0"
            << false << "<absent>";
        QTest::newRow("常に手前に表示 twice") << QStringList{"mnuTOP", "mnuTOP"} << QSize(297, 255)
                                              << false << "<absent>" << false << "0";
        // The z-order call gives the window its normal outer size.
        QTest::newRow("常に手前に表示, ミニサイズ, 常に手前に表示")
            << QStringList{"mnuTOP", "mnuMinSize", "mnuTOP"} << QSize(297, 255) << true << "1"
            << false << "0";
    }
    void menuCommands()
    {
        QFETCH(QStringList, items);
        QFETCH(QSize, outer);
        QFETCH(bool, mini);
        QFETCH(QString, size);
        QFETCH(bool, onTop);
        QFETCH(QString, winpos);

        ClockFixture f;
        ClockForm &form = f.load();
        LockHolder holder(f.temp.file());
        QVERIFY(holder.isHeld());
        auto choose = [&](const QString &name) {
            QAction *item = findByName<QAction>(&form, qPrintable(name));
            if (item->isVisible() && item->isEnabled())
                item->trigger();
        };
        qsizetype next = 1;
        int pausesAfter = 0;
        f.temp.store.setWaiter([&](std::chrono::microseconds) {
            if (next < items.size())
                choose(items[next++]);
            else if (++pausesAfter == 5)
                holder.release();
        });

        choose(items.first());
        QCOMPARE(next, items.size());
        f.temp.store.setWaiter({});
        QCOMPARE(WindowGeometry::outerSize(&form), outer);
        QCOMPARE(findByName<QAction>(&form, "mnuMinSize")->isVisible(), !mini);
        QCOMPARE(findByName<QAction>(&form, "mnuNormalSize")->isVisible(), mini);
        QCOMPARE(f.stored("Size"), size);
        QCOMPARE(findByName<QAction>(&form, "mnuTOP")->isChecked(), onTop);
        QCOMPARE(f.stored("Winpos"), winpos);
    }

    // A speed applied while the one before waits is the one the pendulum
    // runs at and the one stored.
    void speedAppliedWhileWaiting()
    {
        TempStore temp;
        QWidget window;
        std::array<Lamp *, 10> lamps{};
        PendulumSwing pendulum(temp.store, lamps, &window);
        LockHolder holder(temp.file());
        QVERIFY(holder.isHeld());
        int pauses = 0;
        temp.store.setWaiter([&](std::chrono::microseconds) {
            if (++pauses == 1)
                pendulum.apply(200);
            else if (pauses == 5)
                holder.release();
        });
        pendulum.apply(500);
        QCOMPARE(pendulum.interval(), 200);
        QCOMPARE(temp.get("Zantor", "KivInterval"), "200");
        QCOMPARE(temp.get("Zantor", "KivEnabled"), "1");
    }
};

QTEST_MAIN(CommandsWhileWaitingTest)
#include "tst_commandswhilewaiting.moc"
