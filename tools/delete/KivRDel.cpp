#include "platform/Platform.h"
#include "platform/SoundPlayer.h"
#include "platform/UserMessages.h"
#include "settings/SettingsStore.h"
#include "tools/delete/Main.h"
#include "tools/delete/ProgramInfo.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    Platform::choosePlatformPlugin();
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProgramInfo::Name);
    QApplication::setApplicationVersion(ProgramInfo::Version);
    app.setProperty("applicationDescription", ProgramInfo::Description);

    Platform::useJapaneseTexts(app);

    SettingsStore store;
    const auto sound = createSoundPlayer();
    const auto messages = createUserMessages();

    Main form({store, *sound, *messages, {}});
    form.formLoad();
    form.move(102, 102);
    form.show();
    return QApplication::exec();
}
