/*
 * Checks how the environment steers the choice of Qt platform plugin and of X11 image transport.
 * Each data row describes one environment, which the test puts into the process before calling the
 * Platform function and reading back the variable it may have changed. Environment variables
 * belong to the whole process, so a row has to set or clear every variable it names rather than
 * rely on what an earlier row left.
 */
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QTest>

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void platformPlugin_data();
    void platformPlugin();
    void imageTransport_data();
    void imageTransport();
};

void TestPlatform::platformPlugin_data()
{
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("expected");

    // An empty expected value means no plugin was forced, as qgetenv gives an empty array for an
    // unset variable too.
    QTest::newRow("X11 session") << QByteArray() << QByteArray() << QByteArray("x11")
                                 << QByteArray(":0") << QByteArray();
    QTest::newRow("Wayland with XWayland")
        << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray(":0")
        << QByteArray("xcb");
    // The session type is enough to count as Wayland, even with WAYLAND_DISPLAY unset.
    QTest::newRow("Wayland session type only")
        << QByteArray() << QByteArray() << QByteArray("wayland") << QByteArray(":1")
        << QByteArray("xcb");
    // Without DISPLAY there is no X server for xcb to connect to, so nothing is forced.
    QTest::newRow("Wayland without XWayland")
        << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray()
        << QByteArray();
    QTest::newRow("the user's choice stands")
        << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray("wayland")
        << QByteArray(":0") << QByteArray("wayland");
}

void TestPlatform::platformPlugin()
{
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, expected);

    // An empty column unsets the variable, so values from the desktop running the test cannot leak
    // into a row.
    const auto set = [](const char *name, const QByteArray &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    const QByteArray saved = qgetenv("QT_QPA_PLATFORM");
    set("QT_QPA_PLATFORM", chosen);
    set("WAYLAND_DISPLAY", wayland);
    set("XDG_SESSION_TYPE", sessionType);
    set("DISPLAY", display);

    Platform::choosePlatformPlugin();
    // Read before the restore overwrites it, and compared only afterwards: a failing QCOMPARE
    // returns at once and would skip the restore.
    const QByteArray result = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", saved);
    QCOMPARE(result, expected);
}

void TestPlatform::imageTransport_data()
{
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QByteArray>("expected");

    // With no platform named, X11 is assumed, so this row expects the same "1" as an explicit xcb.
    QTest::newRow("X11, nothing chosen") << QByteArray() << QByteArray() << QByteArray("1");
    QTest::newRow("xcb chosen") << QByteArray("xcb") << QByteArray() << QByteArray("1");
    // A "0" counts as a choice already made and is kept, not replaced by "1".
    QTest::newRow("the user wants shared memory")
        << QByteArray() << QByteArray("0") << QByteArray("0");
    QTest::newRow("another platform") << QByteArray("wayland") << QByteArray() << QByteArray();
}

// Shared-memory images are switched off for the X11 platform alone, and
// only where the user has not said otherwise.
void TestPlatform::imageTransport()
{
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, expected);

    const QByteArray savedPlatform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray savedChoice = qgetenv("QT_XCB_NO_MITSHM");
    const auto set = [](const char *name, const QByteArray &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("QT_QPA_PLATFORM", platform);
    set("QT_XCB_NO_MITSHM", chosen);

    Platform::tuneToolkit();
    const QByteArray result = qgetenv("QT_XCB_NO_MITSHM");
    set("QT_QPA_PLATFORM", savedPlatform);
    set("QT_XCB_NO_MITSHM", savedChoice);
    QCOMPARE(result, expected);
    // The menu bar stays in the window whatever the platform.
    QVERIFY(QCoreApplication::testAttribute(Qt::AA_DontUseNativeMenuBar));
}

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
