#include "platform/Platform.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace Platform {

void choosePlatformPlugin()
{
#ifdef Q_OS_LINUX
    const bool userChose = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
                         || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    const bool xwayland = qEnvironmentVariableIsSet("DISPLAY");
    if (!userChose && wayland && xwayland)
        qputenv("QT_QPA_PLATFORM", "xcb");
#endif
}

} // namespace Platform
