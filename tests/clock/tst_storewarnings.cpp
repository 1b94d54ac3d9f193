#include "clock/StoreWarnings.h"
#include "settings/SettingsStore.h"
#include "tests/support/FakeUserMessages.h"

#include <QTemporaryFile>
#include <QTest>
#include <QWidget>

// What the clock tells about its store, without the clock.
class TestStoreWarnings : public QObject {
    Q_OBJECT
private slots:
    void failedWrites_data();
    void failedWrites();
};

void TestStoreWarnings::failedWrites_data()
{
    QTest::addColumn<int>("writes");
    QTest::addColumn<bool>("closing");
    QTest::addColumn<int>("boxes");

    QTest::newRow("one failed write: one box") << 1 << false << 1;
    QTest::newRow("three failed writes: still one box") << 3 << false << 1;
    // A box after the window has gone would keep the program from ending.
    QTest::newRow("while the window goes: no box") << 2 << true << 0;
}

void TestStoreWarnings::failedWrites()
{
    QFETCH(int, writes);
    QFETCH(bool, closing);
    QFETCH(int, boxes);

    // A store whose folder is a plain file cannot be written, not even by root.
    QTemporaryFile notAFolder;
    QVERIFY(notAFolder.open());
    SettingsStore store(notAFolder.fileName());
    FakeUserMessages messages;
    QWidget window;
    {
        StoreWarnings warnings(store, messages, &window, QStringLiteral("Clock"));
        if (closing)
            warnings.windowClosing();
        for (int i = 0; i < writes; ++i)
            store.writeFlag(Keys::Winpos, true);
        QTest::qWait(10);
        QCOMPARE(messages.shown.size(), boxes);
        if (boxes > 0) {
            QVERIFY(messages.shown[0].startsWith(QStringLiteral("warn:Clock:")));
            QVERIFY(messages.shown[0].contains(notAFolder.fileName()));
        }
    }
    // Gone with the window: the store tells nobody any more.
    store.writeFlag(Keys::Winpos, true);
    QTest::qWait(10);
    QCOMPARE(messages.shown.size(), boxes);
}

QTEST_MAIN(TestStoreWarnings)
#include "tst_storewarnings.moc"
