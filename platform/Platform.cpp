#include "platform/Platform.h"

#include "layout/JapaneseFont.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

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

void tuneToolkit()
{
#ifdef Q_OS_LINUX
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool xcb = platform.isEmpty() || platform.startsWith("xcb");
    if (xcb && !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
#endif
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
}

void useJapaneseTexts(QApplication &app)
{
    QApplication::setFont(JapaneseFont::label(QApplication::font().pointSizeF()));
    auto *toolkitTexts = new QTranslator(&app);
    if (toolkitTexts->load(QStringLiteral("qtbase_ja"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(toolkitTexts);
}

} // namespace Platform
