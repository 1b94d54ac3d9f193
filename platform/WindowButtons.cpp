#include "platform/WindowButtons.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)
#include "platform/X11Atom.h"

#include <xcb/xcb.h>
#endif

namespace {

#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)

// The Motif window manager hints: flags, functions, decorations, input
// mode, status.
enum : uint32_t {
    HintsFunctions = 1u << 0,
    HintsDecorations = 1u << 1,

    FuncResize = 1u << 1,
    FuncMove = 1u << 2,
    FuncMinimize = 1u << 3,
    FuncMaximize = 1u << 4,
    FuncClose = 1u << 5,

    DecorBorder = 1u << 1,
    DecorResizeHandle = 1u << 2,
    DecorTitle = 1u << 3,
    DecorMenu = 1u << 4,
    DecorMinimize = 1u << 5,
    DecorMaximize = 1u << 6,
};

void setMotifHints(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();

    const Qt::WindowFlags flags = window->windowFlags();
    const bool resizable = window->minimumSize() != window->maximumSize();
    uint32_t functions = FuncMove;
    uint32_t decorations = DecorBorder | DecorTitle;
    if (resizable) {
        functions |= FuncResize;
        decorations |= DecorResizeHandle;
    }
    if (flags & Qt::WindowSystemMenuHint)
        decorations |= DecorMenu;
    if (flags & Qt::WindowMinimizeButtonHint) {
        functions |= FuncMinimize;
        decorations |= DecorMinimize;
    }
    if (flags & Qt::WindowMaximizeButtonHint) {
        functions |= FuncMaximize;
        decorations |= DecorMaximize;
    }
    if (flags & Qt::WindowCloseButtonHint)
        functions |= FuncClose;
    const uint32_t hints[5] = {HintsFunctions | HintsDecorations, functions, decorations, 0, 0};

    const xcb_atom_t atom = internAtom(connection, "_MOTIF_WM_HINTS");
    if (atom == XCB_ATOM_NONE)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->internalWinId()),
                        atom, atom, 32, 5, hints);
    xcb_flush(connection);
}

// Whether the hints are for |window|: one of the programs' own windows,
// which say what their title bars hold (Qt::CustomizeWindowHint); the
// toolkit's own dialogs and menus keep what the toolkit gives them.
bool ownTitleBar(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    return window->isWindow() && (type == Qt::Window || type == Qt::Dialog)
           && window->windowFlags().testFlag(Qt::CustomizeWindowHint);
}

// Sets the hints of every window as soon as it has its native window, before
// it is mapped, and again whenever the toolkit makes it anew (a change of
// flags). Asking for the native window early with winId() would mark the
// window as native, and Qt then makes every child of its owner native too,
// and every later one: the clock's menu bar and client area became windows
// of their own, over the lamps the X server draws.
class HintsWhenCreated : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WinIdChange && watched->isWidgetType()) {
            auto *window = static_cast<QWidget *>(watched);
            if (window->internalWinId() && ownTitleBar(window))
                setMotifHints(window);
        }
        return false;
    }
};

#endif

} // namespace

namespace WindowButtons {

void followEveryWindow()
{
#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)
    static bool following = false;
    if (following || !qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    following = true;
    qGuiApp->installEventFilter(new HintsWhenCreated(qGuiApp));
#endif
}

} // namespace WindowButtons
