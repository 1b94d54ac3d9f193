#include "clock/ClockForm.h"
#include "clock/ClockState.h"
#include "platform/Platform.h"
#include "platform/SoundPlayer.h"
#include "platform/TerminationWatcher.h"
#include "platform/TimeSource.h"
#include "platform/UserMessages.h"
#include "platform/WindowSystem.h"
#include "settings/SettingsStore.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    Platform::choosePlatformPlugin();
    Platform::tuneToolkit();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zantor"));
    QApplication::setApplicationVersion(QStringLiteral("1.12"));

    Platform::useJapaneseTexts(app);

    SettingsStore store;
    const auto time = createSystemTimeSource();
    const auto windows = createWindowSystem();
    const auto sound = createSoundPlayer();
    const auto messages = createUserMessages();

    ClockState state;
    ClockForm form(state, {store, *time, *windows, *sound, *messages});
    // Logging off, shutting down or a kill closes the clock like its close
    // box does, so its place is still saved.
    TerminationWatcher watcher(&form);
    // The session manager asks before the session ends: save the place now.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form] { form.formQueryUnload(); });
    form.formLoad();
    return QApplication::exec();
}
