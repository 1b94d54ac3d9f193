#include "platform/DesktopWindowSystem.h"

#include <QGuiApplication>
#include <QIcon>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)
#include "platform/X11Atom.h"
#include "platform/X11WindowProperties.h"

#include <xcb/xcb.h>
#endif

DesktopWindowSystem::DesktopWindowSystem() = default;
DesktopWindowSystem::~DesktopWindowSystem() = default;

X11WindowProperties *DesktopWindowSystem::windowProperties(QWidget *window)
{
#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)
    if (!m_propertiesTried) {
        m_propertiesTried = true;
        m_properties = X11WindowProperties::create();
    }
    // Only a window that the server has: before, the toolkit sends its own
    // icon and caption when it makes the window.
    const QWindow *handle = window->windowHandle();
    return handle && handle->handle() ? m_properties.get() : nullptr;
#else
    Q_UNUSED(window)
    return nullptr;
#endif
}

void DesktopWindowSystem::setWindowCaption(QWidget *window, const QString &caption)
{
    if (X11WindowProperties *properties = windowProperties(window))
        properties->quietly(*window->windowHandle(), [&] { window->setWindowTitle(caption); });
    else
        window->setWindowTitle(caption);
}

void DesktopWindowSystem::setWindowIcon(QWidget *window, const QIcon &icon)
{
    if (X11WindowProperties *properties = windowProperties(window)) {
        properties->setIcon(*window->windowHandle(), icon);
        return;
    }
    window->setWindowIcon(icon);
#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)
    // Qt writes the icon into the connection's buffer and leaves it there.
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (xcb_connection_t *connection = x11->connection())
            xcb_flush(connection);
    }
#endif
}

void DesktopWindowSystem::setAlwaysOnTop(QWidget *window, bool onTop)
{
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (flags != window->windowFlags()) {
        if (QWindow *handle = window->windowHandle()) {
            // Change the hint on the live window: QWidget::setWindowFlags
            // would destroy and re-create it, which moves and activates it.
            window->overrideWindowFlags(flags);
            handle->setFlags(flags);
        } else {
            window->setWindowFlags(flags);
        }
    }
    // A window that has not been shown yet is left for its owner to show:
    // on X11 a window moved right after it was mapped lands off by its
    // frame (the frame's size is not known yet), so the clock places itself
    // first and shows itself at the end of its start-up, in the same turn
    // of the event loop, before anything is drawn.
    if (window->isVisible()) {
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
}

std::vector<DesktopWindowSystem::Command> DesktopWindowSystem::regionalSettingsCommands()
{
    return {
        {QStringLiteral("gnome-control-center"), {QStringLiteral("region")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_regionandlang")}},
        {QStringLiteral("systemsettings5"), {QStringLiteral("kcm_regionandlang")}},
        {QStringLiteral("kcmshell5"), {QStringLiteral("kcm_regionandlang")}},
        {QStringLiteral("cinnamon-settings"), {QStringLiteral("region")}},
        {QStringLiteral("lxqt-config-locale"), {}},
    };
}

std::vector<DesktopWindowSystem::Command> DesktopWindowSystem::dateTimeSettingsCommands()
{
    return {
        {QStringLiteral("gnome-control-center"), {QStringLiteral("datetime")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_clock")}},
        {QStringLiteral("systemsettings5"), {QStringLiteral("kcm_clock")}},
        {QStringLiteral("kcmshell5"), {QStringLiteral("kcm_clock")}},
        {QStringLiteral("cinnamon-settings"), {QStringLiteral("calendar")}},
        {QStringLiteral("time-admin"), {}},
    };
}

bool DesktopWindowSystem::startFirst(const std::vector<Command> &commands)
{
    // Each program is started directly with its arguments, never through a
    // shell, and left running on its own. Only a program found on the path
    // is started: the toolkit would start a child for a name it cannot
    // find, only for it to fail.
    for (const Command &command : commands) {
        const QString program = QStandardPaths::findExecutable(command.program);
        if (!program.isEmpty() && QProcess::startDetached(program, command.arguments))
            return true;
    }
    return false;
}

bool DesktopWindowSystem::openRegionalSettings()
{
    return startFirst(regionalSettingsCommands());
}

bool DesktopWindowSystem::openDateTimeSettings()
{
    return startFirst(dateTimeSettingsCommands());
}

void DesktopWindowSystem::keepOutOfTaskList(QWidget *window)
{
#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip[2] = {internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                internAtom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE || skip[0] == XCB_ATOM_NONE || skip[1] == XCB_ATOM_NONE)
        return;
    // A window not mapped yet states its wishes in the property itself; the
    // toolkit adds its own states to those it finds there when it maps it.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, xcb_window_t(window->winId()), state,
                        XCB_ATOM_ATOM, 32, 2, skip);
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

void DesktopWindowSystem::centreOver(QWidget *window, QWidget *owner)
{
    QWidget *ownerWindow = owner && owner->window()->isVisible() ? owner->window() : nullptr;
    QScreen *screen = ownerWindow ? ownerWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QMargins frame;
    QRect over = screen->availableGeometry();
    if (ownerWindow) {
        over = ownerWindow->frameGeometry();
        const QRect client = ownerWindow->geometry();
        frame = QMargins(client.left() - over.left(), client.top() - over.top(),
                         over.right() - client.right(), over.bottom() - client.bottom());
    }
    const QSize outer = window->size().grownBy(frame);
    const QRect screenArea = screen->availableGeometry();
    const QPoint centred = over.center() - QPoint(outer.width() - 1, outer.height() - 1) / 2;
    const QPoint topLeft(
        qMax(screenArea.left(), qMin(centred.x(), screenArea.right() + 1 - outer.width())),
        qMax(screenArea.top(), qMin(centred.y(), screenArea.bottom() + 1 - outer.height())));
    // Not shown yet, the window is placed by its client area: the frame
    // goes around it.
    window->move(topLeft + QPoint(frame.left(), frame.top()));
}

bool DesktopWindowSystem::knowsWindowPlace() const
{
    // "wayland", "wayland-egl", ...; through XWayland the platform is xcb.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

std::unique_ptr<WindowSystem> createWindowSystem()
{
    return std::make_unique<DesktopWindowSystem>();
}
