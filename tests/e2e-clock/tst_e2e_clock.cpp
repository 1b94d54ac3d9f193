// The real clock on a real X display: it maps its window with its title,
// draws yellow digits on black and swings exactly one lit lamp; under a
// window manager it reopens exactly where it was.

#include "settings/SettingsStore.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>
#include <xcb/xcb.h>

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

struct Counts {
    int yellow = 0;
    int red = 0;
    qint64 redX = 0; // sum of the red pixels' columns
    int redCentre() const { return red ? int(redX / red) : -1; }
};

Counts count(const QImage &image)
{
    Counts c;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (p.red() > 200 && p.green() > 200 && p.blue() < 80)
                ++c.yellow;
            if (p.red() > 200 && p.green() < 60 && p.blue() < 60) {
                ++c.red;
                c.redX += x;
            }
        }
    }
    return c;
}

// A running clock with a settings folder of its own.
class RealClock {
public:
    explicit RealClock(const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(ZANTOR_BINARY), {});
    }
    ~RealClock()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The X window of the clock once it has mapped, empty if it did not.
    QString waitForWindow()
    {
        QString window;
        QDeadlineTimer deadline(60000);
        while (window.isEmpty() && !deadline.hasExpired()) {
            window = run(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--name"), QStringLiteral("^Ｖｅｌｍｏｒａ$")})
                         .section(u'\n', 0, 0);
            if (window.isEmpty())
                QTest::qWait(100);
        }
        return window;
    }

    qint64 processId() const { return m_process.processId(); }

    // Asks the clock to end the way a session's end does; true when it did.
    bool terminate()
    {
        m_process.terminate();
        return m_process.waitForFinished(5000) && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

// The server's times, in ms, at which another program's window changed one
// property, seen through this program's own connection.
class PropertySpy : public QAbstractNativeEventFilter {
public:
    PropertySpy(xcb_window_t window, const char *property)
        : m_window(window)
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        m_connection = x11 ? x11->connection() : nullptr;
        if (!m_connection)
            return;
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(qstrlen(property)), property),
            nullptr);
        if (atom)
            m_atom = atom->atom;
        free(atom);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        qApp->installNativeEventFilter(this);
    }
    ~PropertySpy() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_property_notify_event_t *>(message);
        if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && event->window == m_window && event->atom == m_atom)
            times.push_back(event->time);
        return false;
    }

    std::vector<xcb_timestamp_t> times;

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
};

} // namespace

class TestRealClock : public QObject {
    Q_OBJECT
private slots:
    void mapsAndDraws();
    void loadsOnlyWhatItShows_data();
    void loadsOnlyWhatItShows();
    void reopensWhereItWas();
    void iconFramesGoOutOnTime();
};

void TestRealClock::mapsAndDraws()
{
    QTemporaryDir home;
    RealClock clock(home.path());
    const QString window = clock.waitForWindow();
    QVERIFY2(!window.isEmpty(), "the clock's window did not map");
    QCOMPARE(run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window}),
             QStringLiteral("Ｖｅｌｍｏｒａ"));

    // Let it paint a few ticks, then look at it a few times, 100 ms apart:
    // one lamp lit each time, and the light moves (it never rests longer
    // than two 83 ms steps).
    QTest::qWait(700);
    QScreen *screen = QGuiApplication::primaryScreen();
    QSet<int> places;
    for (int shot = 0; shot < 5; ++shot) {
        const QImage image = screen->grabWindow(window.toULongLong()).toImage();
        QVERIFY(!image.isNull());
        const Counts c = count(image);
        qInfo("yellow %d, red %d around column %d", c.yellow, c.red, c.redCentre());
        // The digits: a good share of the window is yellow.
        QVERIFY2(c.yellow > 800, qPrintable(QString::number(c.yellow)));
        // One 17 x 17 disc is about 227 red pixels; two would be twice that.
        QVERIFY2(c.red > 150 && c.red < 320, qPrintable(QString::number(c.red)));
        places.insert(c.redCentre() / 8);
        QTest::qWait(100);
    }
    QVERIFY(places.size() > 1);

    QVERIFY(clock.terminate());
}

void TestRealClock::loadsOnlyWhatItShows_data()
{
    // A part of the path of a library the clock must not have mapped by the
    // time its window shows.
    QTest::addColumn<QString>("library");
    // The menu bar's overflow button, which the clock never shows, would
    // load them all to read its picture.
    QTest::newRow("image format plugins") << QStringLiteral("/imageformats/");
    // Sound starts with the first sound.
    QTest::newRow("libsndfile") << QStringLiteral("/libsndfile.so");
    QTest::newRow("libpulse") << QStringLiteral("/libpulse.so");
    QTest::newRow("libasound") << QStringLiteral("/libasound.so");
    QTest::newRow("libcanberra") << QStringLiteral("/libcanberra.so");
}

void TestRealClock::loadsOnlyWhatItShows()
{
    QFETCH(QString, library);
    QTemporaryDir home;
    RealClock clock(home.path());
    QVERIFY2(!clock.waitForWindow().isEmpty(), "the clock's window did not map");
    QFile maps(QStringLiteral("/proc/%1/maps").arg(clock.processId()));
    QVERIFY2(maps.open(QIODevice::ReadOnly), qPrintable(maps.fileName()));
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        QVERIFY2(!line.contains('/') || !path.contains(library), qPrintable(path));
    }
    QVERIFY(clock.terminate());
}

void TestRealClock::reopensWhereItWas()
{
    QTemporaryDir home;
    QDir().mkpath(home.path() + QStringLiteral("/config"));
    const QString file = home.path() + QStringLiteral("/config/Hoskel.conf");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Zantor]\nWinpos=1\nSetPosition=1\nSetPositionTop=1500\nSetPositionLeft=3000\n");
    }
    const SettingsStore store(home.path() + QStringLiteral("/config"));
    // Each run saves its place on the way out; the window manager's frame
    // must not make it creep from one run to the next.
    for (int run = 0; run < 3; ++run) {
        RealClock clock(home.path());
        QVERIFY(!clock.waitForWindow().isEmpty());
        QTest::qWait(500);
        QVERIFY(clock.terminate());
        QCOMPARE(store.read(Keys::SetPositionTop), QStringLiteral("1500"));
        QCOMPARE(store.read(Keys::SetPositionLeft), QStringLiteral("3000"));
    }
}

// Minimized, the clock's icon shows a new frame every 100 ms. Each must reach
// the server when it is made: frames kept back and sent with the next title
// came in bunches, of which a task bar shows only the last.
void TestRealClock::iconFramesGoOutOnTime()
{
    QTemporaryDir home;
    RealClock clock(home.path());
    const QString window = clock.waitForWindow();
    QVERIFY(!window.isEmpty());
    run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), window});
    QTRY_VERIFY_WITH_TIMEOUT(
        run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window})
            != QStringLiteral("Ｖｅｌｍｏｒａ"),
        10000);
    PropertySpy spy(window.toUInt(), "_NET_WM_ICON");
    QTest::qWait(3000);
    QVERIFY2(spy.times.size() >= 20, qPrintable(QString::number(spy.times.size())));
    std::vector<qint64> gaps;
    for (std::size_t i = 1; i < spy.times.size(); ++i)
        gaps.push_back(qint64(spy.times[i]) - qint64(spy.times[i - 1]));
    std::sort(gaps.begin(), gaps.end());
    const qint64 median = gaps[gaps.size() / 2];
    QVERIFY2(median >= 50 && median <= 150,
             qPrintable(QStringLiteral("median gap %1 ms, shortest %2, longest %3")
                            .arg(median)
                            .arg(gaps.front())
                            .arg(gaps.back())));
}

QTEST_MAIN(TestRealClock)
#include "tst_e2e_clock.moc"
