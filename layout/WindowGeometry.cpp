/*
 * Converts between outer window sizes and widget sizes, swapping the fixed frame allowance for the
 * menu bar's real height.
 */
#include "layout/WindowGeometry.h"

#include <QMainWindow>
#include <QMenuBar>

namespace {

int menuBarHeight(const QWidget *window, int width)
{
    const auto *mainWindow = qobject_cast<const QMainWindow *>(window);
    if (!mainWindow || !mainWindow->menuWidget())
        return 0;
    const QWidget *bar = mainWindow->menuWidget();
    // A menu bar too narrow for its entries wraps into more rows, so its height depends on the
    // width.
    const int h = bar->hasHeightForWidth() ? bar->heightForWidth(width) : -1;
    return h > 0 ? h : bar->sizeHint().height();
}

} // namespace

namespace WindowGeometry {

QSize clientSizeForOuter(QSizeF outer)
{
    return QSize(qMax(0, qRound(outer.width()) - NonClientWidth),
                 qMax(0, qRound(outer.height()) - NonClientHeight));
}

void setOuterSize(QWidget *window, QSizeF outer)
{
    const QSize client = clientSizeForOuter(outer);
    // With a 24-pixel menu bar, outer 200 by 200 gives 192 by 178, which outerSize() turns back
    // into 200 by 200.
    const QSize size(client.width(), client.height() + menuBarHeight(window, client.width()));
    window->setFixedSize(size);
}

QSize outerSize(const QWidget *window)
{
    const int menu = menuBarHeight(window, window->width());
    return QSize(window->width() + NonClientWidth, window->height() - menu + NonClientHeight);
}

} // namespace WindowGeometry
