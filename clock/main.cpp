/*
 * Starts the clock, or does one smaller job and exits. The command line is parsed first, and an
 * autostart request ends there without a window. Otherwise the platform is prepared, the
 * application opened and the single-instance claim made; only the first instance goes on to create
 * the services and the form and to run the event loop. The form is declared after the store and
 * the services it is given, so it is destroyed before them.
 */
#include "clock/ClockForm.h"
#include "clock/ClockStyle.h"
#include "platform/Autostart.h"
#include "platform/CommandLine.h"
#include "platform/Platform.h"
#include "platform/SingleInstance.h"
#include "platform/SoundPlayer.h"
#include "platform/TerminationWatcher.h"
#include "platform/TimeSource.h"
#include "platform/UserMessages.h"
#include "platform/WindowSystem.h"
#include "settings/SettingsStore.h"
#include "version/Version.h"

#include <QApplication>
#include <QTextStream>

namespace {

// One value for the autostart entry's file name and the application's desktop file name, which
// keeps the two in step.
const QString AppId = QStringLiteral("org.velmora.Zantor");

int changeAutostart(CommandLine &commandLine, const QString &value)
{
    if (value != u"on" && value != u"off")
        return commandLine.usageError(
            QStringLiteral("--autostart takes on or off, not '%1'.").arg(value));
    // A core application is enough here: it needs no display, so this also works from a text
    // console.
    QCoreApplication app(commandLine.toolkitArgc(), commandLine.toolkitArgv());
    bool ok = false;
    const QString said = Autostart(AppId + QStringLiteral(".desktop")).enable(value == u"on", ok);
    QTextStream(ok ? stdout : stderr) << QStringLiteral("Zantor: ") << said << Qt::endl;
    return ok ? 0 : 1;
}

void bringToFront(QWidget &window)
{
    // Clears the minimized bit alone: a window both minimized and maximized comes back maximized.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

int main(int argc, char *argv[])
{
    CommandLine commandLine(
        QStringLiteral("Zantor"), QLatin1StringView(Velmora::Version),
        QStringLiteral("A desktop clock: the time in large yellow digits, the date beneath "
                       "them,\nand ten red lamps that swing like a pendulum. One clock runs "
                       "per user and\nsettings file; starting it again brings the running one "
                       "to the front.\nThe settings are in $XDG_CONFIG_HOME/Hoskel.conf."));
    commandLine.acceptToolkitOptions();
    const QCommandLineOption autostart(
        QStringLiteral("autostart"),
        QStringLiteral("Start the clock at login (on) or not (off), by a copy of its desktop "
                       "entry in $XDG_CONFIG_HOME/autostart, and exit."),
        QStringLiteral("on|off"));
    commandLine.addOption(autostart);
    // Tests whether a status came back, not its value: a status of 0 ends the program too.
    if (const auto status = commandLine.parse(argc, argv))
        return *status;
    if (commandLine.isSet(autostart))
        return changeAutostart(commandLine, commandLine.value(autostart));

    // Done before the application object exists, as Qt loads its platform plugin while
    // constructing it.
    Platform::choosePlatformPlugin();
    Platform::tuneToolkit();
    const auto app = Platform::openApplication(
        QStringLiteral("Zantor"), true, commandLine.toolkitArgc(), commandLine.toolkitArgv());
    QApplication::setApplicationName(QStringLiteral("Zantor"));
    QApplication::setApplicationVersion(QLatin1StringView(Velmora::Version));
    // The desktop entry's name: the window's app id on Wayland.
    QGuiApplication::setDesktopFileName(AppId);

    SettingsStore store;
    // The store comes first because its location is part of the claim, which is settled before any
    // window is built.
    SingleInstance instance(QStringLiteral("Zantor"), store.location());
    switch (instance.claim()) {
    case SingleInstance::Claim::First:
        break;
    case SingleInstance::Claim::Told:
        return 0;
    case SingleInstance::Claim::NoAnswer:
        QTextStream(stderr) << QStringLiteral("Zantor: a clock on %1 is running but does not "
                                              "answer; not starting a second one.")
                                   .arg(store.location())
                            << Qt::endl;
        return 1;
    }

    Platform::useJapaneseTexts(*app);

    const auto time = createSystemTimeSource();
    const auto windows = createWindowSystem();
    const auto sound = createSoundPlayer();
    const auto messages = createUserMessages();

    // The application takes ownership of the style; set before the form is built, it is in place
    // when the widgets are created.
    QApplication::setStyle(new ClockStyle(QApplication::style()));
    // A change that waits for another program's lock keeps the clock going.
    store.setWaiter(&SettingsStore::keepEventsGoing);
    ClockForm form({store, *time, *windows, *sound, *messages});
    // Logging off, shutting down or a kill closes the clock like its close
    // box does, so its place is still saved.
    TerminationWatcher watcher(&form);
    // The session manager asks before the session ends: save the place now.
    QObject::connect(app.get(), &QGuiApplication::commitDataRequest, &form,
                     [&form] { form.formQueryUnload(); });
    // With the form as context, the connection ends with it, while the instance, declared earlier,
    // lives on.
    QObject::connect(&instance, &SingleInstance::activated, &form, [&form] { bringToFront(form); });
    form.formLoad();
    return QApplication::exec();
}
