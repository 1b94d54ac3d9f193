// What the clock shows below its menu bar, at every step of the pendulum and
// in both layouts, compared pixel for pixel with pictures kept beside this
// test. The pictures are read back from the window's own backing store, so
// a step that paints too little (a lamp left lit, a label left half drawn)
// shows as surely as one that paints wrongly.
//
// The pictures were made on the offscreen platform with the face below. To
// make them again, run this test with VELMORA_WRITE_PICTURES=1: it then
// writes them instead of comparing. On an X display (the test runs there
// too) the pictures are read back from the server, where the lamps are
// windows the server draws, so they must match the painted ones.
#include "tests/support/ClockFixture.h"
#include "tests/support/ClockFormTestAccess.h"
#include "tests/support/FindByName.h"

#include "layout/JapaneseFont.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <xcb/xcb.h>

namespace {

// The windows the X server holds inside |window|'s own.
int childWindows(QWidget &window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        qFatal("no X connection");
    xcb_connection_t *connection = x11->connection();
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(
        connection, xcb_query_tree(connection, xcb_window_t(window.winId())), nullptr);
    const int children = tree ? xcb_query_tree_children_length(tree) : -1;
    free(tree);
    return children;
}

// The window's children on the X server, the top one first: where each
// lies, its size, and whether it is mapped. Told when a picture is wrong, so
// that covered lamps show apart from lamps not drawn.
QString childStacking(QWidget &window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return QStringLiteral("not on X");
    xcb_connection_t *connection = x11->connection();
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(
        connection, xcb_query_tree(connection, xcb_window_t(window.winId())), nullptr);
    if (!tree)
        return QStringLiteral("no tree");
    QStringList children;
    const xcb_window_t *child = xcb_query_tree_children(tree);
    for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0; --i) {
        xcb_get_geometry_reply_t *g =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, child[i]), nullptr);
        xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, child[i]), nullptr);
        children << QStringLiteral("%1x%2+%3+%4%5")
                        .arg(g ? g->width : 0)
                        .arg(g ? g->height : 0)
                        .arg(g ? g->x : 0)
                        .arg(g ? g->y : 0)
                        .arg(a && a->map_state == XCB_MAP_STATE_VIEWABLE ? "" : " (unmapped)");
        free(g);
        free(a);
    }
    free(tree);
    return children.join(QStringLiteral(", "));
}

const QString PictureFace = QStringLiteral("IPAPGothic");

enum class Way {
    StartUp,     // the layout the store asks for at start-up
    AfterSwitch, // switched to by the menu after a few steps in the other layout
    Uncovered,   // at start-up, and another window laid over it before each step
    // At start-up, then the window's flags change (as always on top does,
    // which on X sets again what the toolkit asks of the window) and the
    // toolkit makes the window's children native: a dialog of the window
    // asks for its native window. On X their windows are made after the
    // lamps' window, above it.
    NativeChildren,
    // As NativeChildren, and the client area's native window raised before
    // each step.
    ClientRaised,
    // At start-up, and minimized for each step, then shown again: the
    // window system may go on showing it meanwhile (as it does without a
    // window manager); shown again, it shows the step's lamp at once.
    Restored,
};

QString pictureFile(bool mini, int step)
{
    return QStringLiteral(CLOCK_TEST_PICTURES "/%1-%2.png")
        .arg(mini ? QStringLiteral("mini") : QStringLiteral("normal"))
        .arg(step, 2, 10, QLatin1Char('0'));
}

// The labels and the lamps: from the top left of the area below the menu
// bar to just beyond the lowest lamps and the rightmost one. (The area
// itself is a pixel wider in the normal layout that the menu brings back
// than in the one the on-top switch at start-up leaves.)
QImage shown(ClockForm &form)
{
    // Showing a lamp may take more than one pass of the event loop to
    // reach the screen: a layout request first, then the update it posts.
    for (int pass = 0; pass < 3; ++pass)
        QApplication::processEvents();
    QWidget *client = form.centralWidget();
    QRect controls = findByName<QLabel>(&form, "TimeLBL")->geometry()
                     | findByName<QLabel>(&form, "DateLBL")->geometry();
    for (const auto *lamp : ClockFormTestAccess{form}.lamps())
        controls |= lamp->geometry();
    const QPoint origin = client->mapTo(&form, QPoint(0, 0));
    // No further than the window's edge, where an X server would go on
    // reading what lies beside it.
    const int width = qMin(controls.right() + 3, form.width() - origin.x());
    return form.screen()
        ->grabWindow(form.winId(), origin.x(), origin.y(), width, controls.bottom() + 3)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QString describeDifference(const QImage &expected, const QImage &actual)
{
    if (expected.size() != actual.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    int count = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) != expected.pixel(x, y)) {
                if (count++ == 0)
                    first = QPoint(x, y);
            }
        }
    }
    return QStringLiteral("%1 pixels differ, the first at %2,%3: #%4, expected #%5")
        .arg(count)
        .arg(first.x())
        .arg(first.y())
        .arg(actual.pixel(first) & 0xffffff, 6, 16, QLatin1Char('0'))
        .arg(expected.pixel(first) & 0xffffff, 6, 16, QLatin1Char('0'));
}

// Lays a white window over the whole of form and takes it away again: what
// lay beneath it must be drawn again.
void coverAndUncover(ClockForm &form)
{
    QWidget cover;
    cover.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QPalette white = cover.palette();
    white.setColor(QPalette::Window, Qt::white);
    cover.setPalette(white);
    cover.setAutoFillBackground(true);
    cover.setGeometry(form.geometry());
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    cover.hide();
}

} // namespace

class TestClockPictures : public QObject {
    Q_OBJECT
private slots:
    void everyStep_data();
    void everyStep();
};

void TestClockPictures::everyStep_data()
{
    QTest::addColumn<bool>("mini");
    QTest::addColumn<Way>("way");
    QTest::newRow("normal at start-up") << false << Way::StartUp;
    QTest::newRow("mini at start-up") << true << Way::StartUp;
    QTest::newRow("mini from the menu") << true << Way::AfterSwitch;
    QTest::newRow("normal from the menu") << false << Way::AfterSwitch;
    QTest::newRow("normal uncovered") << false << Way::Uncovered;
    QTest::newRow("mini uncovered") << true << Way::Uncovered;
    QTest::newRow("normal, children made native") << false << Way::NativeChildren;
    QTest::newRow("normal, client area raised") << false << Way::ClientRaised;
    QTest::newRow("normal restored") << false << Way::Restored;
}

void TestClockPictures::everyStep()
{
    QFETCH(bool, mini);
    QFETCH(Way, way);
    const bool write = qEnvironmentVariableIsSet("VELMORA_WRITE_PICTURES");
    if (write && way != Way::StartUp)
        QSKIP("the pictures are made from the layouts at start-up");
    if (JapaneseFont::family() != PictureFace)
        QSKIP(qPrintable(QStringLiteral("the pictures show the face %1, and %2 is installed")
                             .arg(PictureFace, JapaneseFont::family())));

    ClockFixture f;
    const bool miniAtStart = way == Way::AfterSwitch ? !mini : mini;
    f.temp.put(QStringLiteral("Zantor"),
               {{QStringLiteral("Size"), miniAtStart ? QStringLiteral("1") : QStringLiteral("0")}});
    ClockForm &form = f.load();
    // The test runs the handlers itself, one step at a time.
    findByName<QTimer>(&form, "TIMETimer")->stop();
    findByName<QTimer>(&form, "PendulumTimer")->stop();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // On X the server draws the lamps (it is what the run there is for):
    // their window is the only one inside the clock's, whose children are
    // not native yet.
    if (QGuiApplication::platformName() == u"xcb")
        QCOMPARE(childWindows(form), 1);
    if (way == Way::AfterSwitch) {
        for (int i = 0; i < 7; ++i) {
            ClockFormTestAccess{form}.PendulumTimerTimer();
            ClockFormTestAccess{form}.TIMETimerTimer();
            shown(form);
        }
        if (mini)
            findByName<QAction>(&form, "mnuMinSize")->trigger();
        else
            findByName<QAction>(&form, "mnuNormalSize")->trigger();
        shown(form);
    }
    if (way == Way::NativeChildren || way == Way::ClientRaised) {
        form.windowHandle()->setFlags(form.windowHandle()->flags() | Qt::WindowStaysOnTopHint);
        shown(form);
        QDialog dialog(&form);
        dialog.winId();
        QVERIFY(form.centralWidget()->internalWinId());
        QVERIFY(form.menuBar()->internalWinId());
        shown(form);
    }

    // The pendulum's step each tick runs: it started at 0 with the window.
    const int ticksBefore = way == Way::AfterSwitch ? 7 : 0;
    for (int i = 0; i < 20; ++i) {
        const int step = (ticksBefore + i) % 20;
        if (way == Way::Restored)
            form.setWindowState(Qt::WindowMinimized);
        ClockFormTestAccess{form}.PendulumTimerTimer();
        ClockFormTestAccess{form}.TIMETimerTimer();
        if (way == Way::Restored)
            form.setWindowState(Qt::WindowNoState);
        if (way == Way::ClientRaised)
            form.centralWidget()->raise();
        if (way == Way::Uncovered) {
            coverAndUncover(form);
            if (QTest::currentTestFailed())
                return;
        }
        QImage actual = shown(form);
        const QString file = pictureFile(mini, step);
        if (write) {
            QVERIFY2(actual.save(file), qPrintable(file));
            continue;
        }
        const QImage expected = QImage(file).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!expected.isNull(), qPrintable(QStringLiteral("cannot read ") + file));
        // Uncovered parts are drawn again once the window system's word of
        // them has come back.
        const bool waitsForServer =
            way == Way::Uncovered || way == Way::NativeChildren || way == Way::ClientRaised;
        for (QDeadlineTimer patience(waitsForServer ? 2000 : 0);
             actual != expected && !patience.hasExpired();) {
            QTest::qWait(10);
            actual = shown(form);
        }
        if (actual != expected) {
            const QString saved = QDir::temp().filePath(
                QStringLiteral("clockpictures-%1-%2.png").arg(mini ? "mini" : "normal").arg(step));
            actual.save(saved);
            QFAIL(qPrintable(
                QStringLiteral("step %1: %2 (what the window shows: %3; its "
                               "children, the top one first: %4)")
                    .arg(step)
                    .arg(describeDifference(expected, actual), saved, childStacking(form))));
        }
    }
}

QTEST_MAIN(TestClockPictures)
#include "tst_clockpictures.moc"
