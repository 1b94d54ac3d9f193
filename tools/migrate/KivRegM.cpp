/*
 * Runs the migration under an application object that needs no display, and turns to a graphical
 * one only to report a failure. Success ends the process with 0 inside the first block. Otherwise
 * the failure text leaves that block, goes to stderr and, where a desktop seems present, into a
 * message box; the exit status is then 1 either way.
 */
#include "platform/CommandLine.h"
#include "platform/Platform.h"
#include "platform/UserMessages.h"
#include "settings/SettingsStore.h"
#include "tools/migrate/Main.h"
#include "tools/migrate/ProgramInfo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

namespace {

// Called for each application object: the property belongs to the object and is lost with it.
void describe(QCoreApplication &app)
{
    QCoreApplication::setApplicationName(kivregm::ProgramInfo::Name);
    QCoreApplication::setApplicationVersion(kivregm::ProgramInfo::Version);
    app.setProperty("applicationDescription", kivregm::ProgramInfo::Description);
}

// Whether a message box can be shown at all: the tool also runs where there
// is no desktop (a login script, a package's maintainer script).
bool displayAvailable()
{
    // The platform variable outranks the display ones: with QT_QPA_PLATFORM=offscreen and
    // DISPLAY=:0 the answer is false, since nobody could see or close the box.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform.startsWith(u"offscreen") || platform.startsWith(u"minimal"))
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[])
{
    CommandLine commandLine(
        kivregm::ProgramInfo::Name, kivregm::ProgramInfo::Version,
        QStringLiteral("Carries the settings of Velmora 1.07 over into those of the current\n"
                       "version, once, and removes the old ones; does nothing when there are\n"
                       "none. Prints nothing when it succeeds. The settings are in\n"
                       "$XDG_CONFIG_HOME/Hoskel.conf."));
    if (const auto status = commandLine.parse(argc, argv))
        return *status;
    argc = commandLine.toolkitArgc();
    argv = commandLine.toolkitArgv();

    // The whole work needs no display: nothing is shown when it succeeds.
    QString failure;
    {
        // Qt allows one application object at a time, so this block must end before the graphical
        // one is opened.
        QCoreApplication app(argc, argv);
        describe(app);
        SettingsStore store;
        kivregm::Main form(store);
        if (form.formLoad()) {
            // Nothing to see, except where a damaged file was kept.
            if (!store.damagedCopy().isEmpty())
                QTextStream(stderr) << kivregm::ProgramInfo::Name << ": "
                                    << QStringLiteral("設定ファイルの一部を読み取れなかったため、"
                                                      "元のファイルを %1 に残しました。")
                                           .arg(store.damagedCopy())
                                    << Qt::endl;
            return 0;
        }
        // Copied out because the form and the store end with this block.
        failure = form.failure();
    }

    // Written before any window is tried, so the reason is on record even if no box appears.
    QTextStream(stderr) << kivregm::ProgramInfo::Name << ": " << failure << Qt::endl;
    if (displayAvailable()) {
        Platform::choosePlatformPlugin();
        const auto app = Platform::openApplication(kivregm::ProgramInfo::Name, false, argc, argv);
        describe(*app);
        Platform::useJapaneseTexts(*app);
        createUserMessages()->warn(nullptr, kivregm::ProgramInfo::Caption, failure);
    }
    return 1;
}
