#include "platform/JapaneseFont.h"
#include "platform/Platform.h"
#include "platform/SoundPlayer.h"
#include "platform/UserMessages.h"
#include "settings/SettingsStore.h"
#include "tools/delete/Main.h"
#include "tools/delete/ProgramInfo.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char *argv[])
{
    Platform::choosePlatformPlugin();
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProgramInfo::Name);
    QApplication::setApplicationVersion(ProgramInfo::Version);
    app.setProperty("applicationDescription", ProgramInfo::Description);
    QApplication::setFont(JapaneseFont::label(QApplication::font().pointSizeF()));

    // The message box's OK button in Japanese, like the rest.
    QTranslator toolkitTexts;
    if (toolkitTexts.load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&toolkitTexts);

    SettingsStore store;
    const auto sound = createSoundPlayer();
    const auto messages = createUserMessages();

    Main form({store, *sound, *messages, {}});
    form.formLoad();
    form.move(102, 102);
    form.show();
    return QApplication::exec();
}
