/*
 * Chooses at run time who draws the lamps: X11 windows under Qt's xcb platform, otherwise null.
 */
#include "platform/ServerLamps.h"

#include <QGuiApplication>

#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)
#include "platform/X11Lamps.h"
#endif

std::unique_ptr<ServerLamps> ServerLamps::create(QWidget &window, int count, Picture picture)
{
#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)
    // A build with xcb support may still run on another platform, such as Wayland.
    if (QGuiApplication::platformName() == QLatin1StringView("xcb"))
        return X11Lamps::create(window, count, std::move(picture));
#else
    Q_UNUSED(window);
    Q_UNUSED(count);
    Q_UNUSED(picture);
#endif
    return nullptr;
}
