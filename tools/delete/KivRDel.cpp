/*
 * Runs the delete tool from command line to exit status. The command line is settled first, then
 * the application is opened and the store, sound and messages are built for the one window. That
 * window does the work, and the status its handlers pass on when they end the event loop becomes
 * the process's own.
 */
#include "platform/CommandLine.h"
#include "platform/Platform.h"
#include "platform/SoundPlayer.h"
#include "platform/UserMessages.h"
#include "settings/SettingsStore.h"
#include "tools/delete/Main.h"
#include "tools/delete/ProgramInfo.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    CommandLine commandLine(
        kivrdel::ProgramInfo::Name, kivrdel::ProgramInfo::Version,
        QStringLiteral("Deletes every stored setting of the Velmora clock, those of the current\n"
                       "version and those of version 1.07, after one yes/no question. The\n"
                       "settings are in $XDG_CONFIG_HOME/Hoskel.conf."));
    if (const auto status = commandLine.parse(argc, argv))
        return *status;

    Platform::choosePlatformPlugin();
    const auto app = Platform::openApplication(
        kivrdel::ProgramInfo::Name, false, commandLine.toolkitArgc(), commandLine.toolkitArgv());
    QApplication::setApplicationName(kivrdel::ProgramInfo::Name);
    QApplication::setApplicationVersion(kivrdel::ProgramInfo::Version);
    app->setProperty("applicationDescription", kivrdel::ProgramInfo::Description);

    Platform::useJapaneseTexts(*app);

    SettingsStore store;
    const auto sound = createSoundPlayer();
    const auto messages = createUserMessages();

    // The form keeps references to the three services, so they are declared before it and outlive
    // it. The empty last member selects its default ending, QCoreApplication::exit.
    kivrdel::Main form({store, *sound, *messages, {}});
    form.formLoad();
    form.move(102, 102);
    form.show();
    return QApplication::exec();
}
