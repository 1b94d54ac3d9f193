/*
 * Checks that an outer size, frame included, turns into the right client area and can be read back
 * from a real window. Each data row is applied to a fresh window that has a menu bar, because the
 * menu adds height the outer size does not count.
 */
#include "layout/WindowGeometry.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

// Outer sizes that count the frame a window manager draws.
class TestWindowGeometry : public QObject {
    Q_OBJECT
private slots:
    void outerSizes_data();
    void outerSizes();
};

void TestWindowGeometry::outerSizes_data()
{
    QTest::addColumn<QSizeF>("outer");
    QTest::addColumn<QSize>("client");
    QTest::newRow("laid out") << QSizeF(298, 255) << QSize(290, 209);
    QTest::newRow("z-order size") << QSizeF(297, 255) << QSize(289, 209);
    // Halves round up before the frame comes off: 148.5 becomes 149, less 8 gives 141, and 173.5
    // becomes 174, less 46 gives 128.
    QTest::newRow("mini, halves rounded") << QSizeF(148.5, 173.5) << QSize(141, 128);
}

void TestWindowGeometry::outerSizes()
{
    QFETCH(QSizeF, outer);
    QFETCH(QSize, client);

    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("時計(&W)"));
    window.setCentralWidget(new QWidget);
    WindowGeometry::setOuterSize(&window, outer);
    QCOMPARE(WindowGeometry::clientSizeForOuter(outer), client);
    // The window is that area plus our own menu bar, and cannot be resized.
    const int menu = window.menuBar()->heightForWidth(client.width()) > 0
                         ? window.menuBar()->heightForWidth(client.width())
                         : window.menuBar()->sizeHint().height();
    QCOMPARE(window.size(), QSize(client.width(), client.height() + menu));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    // Reads back the rounded outer size without the menu's height, although the window itself is
    // that much taller.
    QCOMPARE(WindowGeometry::outerSize(&window),
             QSize(qRound(outer.width()), qRound(outer.height())));
}

QTEST_MAIN(TestWindowGeometry)
#include "tst_windowgeometry.moc"
