#include "assets/Images.h"
#include "platform/DesktopWindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

Q_DECLARE_METATYPE(std::function<void(QWidget &)>)

// The icon and caption that the desktop window system sends: what reaches
// the X server, on a display of its own.
class TestWindowProperties : public QObject {
    Q_OBJECT

    // The property changes of one window that reach the toolkit.
    struct PropertyEvents : QAbstractNativeEventFilter {
        xcb_window_t window = 0;
        QList<xcb_atom_t> atoms;
        bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
        {
            const auto *event = static_cast<xcb_generic_event_t *>(message);
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto *notify = static_cast<xcb_property_notify_event_t *>(message);
                if (notify->window == window)
                    atoms << notify->atom;
            }
            return false;
        }
    };

    static xcb_connection_t *connection()
    {
        return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    }
    static xcb_atom_t atom(xcb_connection_t *c, const char *name)
    {
        auto *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : 0;
        std::free(reply);
        return a;
    }
    // The property as the server holds it; "absent" when it is not there.
    static QByteArray property(xcb_connection_t *c, xcb_window_t window, const char *name)
    {
        auto *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, atom(c, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
            nullptr);
        if (!reply)
            return "no reply";
        const QByteArray value =
            reply->type == XCB_NONE
                ? QByteArray("absent")
                : QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                             xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }
    // A shown window that the server has.
    static std::unique_ptr<QWidget> shownWindow()
    {
        auto window = std::make_unique<QWidget>();
        window->resize(64, 48);
        window->setWindowTitle(QStringLiteral("Clock"));
        window->setWindowIcon(Images::icon());
        window->show();
        return window;
    }
    static xcb_window_t id(const QWidget &window) { return xcb_window_t(window.winId()); }

private slots:
    void initTestCase();
    void iconIsWhatTheToolkitSends_data();
    void iconIsWhatTheToolkitSends();
    void ownChangesComeBackUnheard_data();
    void ownChangesComeBackUnheard();
};

void TestWindowProperties::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("needs an X display (run through with-xvfb.sh)");
}

void TestWindowProperties::iconIsWhatTheToolkitSends_data()
{
    QTest::addColumn<QList<QIcon>>("icons"); // set in turn; the last is compared
    QIcon twoSizes;
    twoSizes.addPixmap(Images::frame(0).scaled(16, 16));
    twoSizes.addPixmap(Images::frame(0));
    QTest::newRow("a frame") << QList<QIcon>{QIcon(Images::frame(4))};
    QTest::newRow("the window's own") << QList<QIcon>{QIcon(Images::icon())};
    QTest::newRow("two sizes") << QList<QIcon>{twoSizes};
    QTest::newRow("none") << QList<QIcon>{QIcon()};
    // The data of a kept icon is made once: shown again, it is still its own.
    const QIcon first(Images::frame(1));
    const QIcon second(Images::frame(9));
    QTest::newRow("a kept frame again") << QList<QIcon>{first, second, first};
}

void TestWindowProperties::iconIsWhatTheToolkitSends()
{
    QFETCH(QList<QIcon>, icons);
    DesktopWindowSystem windows;
    const auto ours = shownWindow();
    const auto toolkits = shownWindow();
    QVERIFY2(QTest::qWaitForWindowExposed(ours.get(), 5000), "our window was not shown in 5 s");
    QVERIFY2(QTest::qWaitForWindowExposed(toolkits.get(), 5000),
             "the toolkit's window was not shown in 5 s");
    for (const QIcon &icon : icons)
        windows.setWindowIcon(ours.get(), icon);
    toolkits->setWindowIcon(icons.last());
    xcb_flush(connection());

    // A connection of its own reads what the server holds, after both.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(c));
    const QByteArray shown = property(c, id(*ours), "_NET_WM_ICON");
    const QByteArray expected = property(c, id(*toolkits), "_NET_WM_ICON");
    xcb_disconnect(c);
    QCOMPARE(shown.size(), expected.size());
    QVERIFY(shown == expected);
}

void TestWindowProperties::ownChangesComeBackUnheard_data()
{
    using Change = std::function<void(QWidget &)>;
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("heard");
    QTest::newRow("icon") << Change([](QWidget &w) {
        static DesktopWindowSystem windows;
        windows.setWindowIcon(&w, QIcon(Images::frame(2)));
    }) << false;
    QTest::newRow("caption") << Change([](QWidget &w) {
        static DesktopWindowSystem windows;
        windows.setWindowCaption(&w, QStringLiteral("03-20-1998 09:05:07"));
    }) << false;
    // What the toolkit does by itself: the echo comes, so this test sees it.
    QTest::newRow("the toolkit's own caption")
        << Change([](QWidget &w) { w.setWindowTitle(QStringLiteral("03-20-1998 09:05:08")); })
        << true;
}

void TestWindowProperties::ownChangesComeBackUnheard()
{
    QFETCH(std::function<void(QWidget &)>, change);
    QFETCH(bool, heard);
    const auto window = shownWindow();
    QVERIFY2(QTest::qWaitForWindowExposed(window.get(), 5000), "the window was not shown in 5 s");
    PropertyEvents events;
    events.window = id(*window);
    qApp->installNativeEventFilter(&events);

    change(*window);
    // Our requests are done once this round trip is; a change by another
    // program after them must still be heard, and it comes after any echo.
    std::free(xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr));
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(other));
    const xcb_atom_t marker = atom(other, "_VELMORA_TEST_MARK");
    const char value = 'x';
    xcb_change_property(other, XCB_PROP_MODE_REPLACE, events.window, marker, XCB_ATOM_STRING, 8, 1,
                        &value);
    xcb_flush(other);
    QTRY_VERIFY2_WITH_TIMEOUT(events.atoms.contains(marker),
                              "another program's change of the "
                              "window was not heard in 5 s",
                              5000);
    xcb_disconnect(other);
    qApp->removeNativeEventFilter(&events);

    const qsizetype own = events.atoms.size() - 1; // all but the marker
    QCOMPARE(own > 0, heard);
}

QTEST_MAIN(TestWindowProperties)
#include "tst_windowproperties.moc"
