#include "platform/SoundPlayer.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include "platform/StreamSoundPlayer.h"
#else
#include <QApplication>
#endif

namespace {

#ifndef Q_OS_LINUX
// Where no backend of our own exists yet: the toolkit's beep, no files.
class ToolkitSoundPlayer final : public SoundPlayer {
public:
    // Nothing plays: the file ends at once, after the caller's own step.
    void play(const QString &) override
    {
        QMetaObject::invokeMethod(
            this, [this] { emit fileEnded(FileEnd::Failed); }, Qt::QueuedConnection);
    }
    void stop() override {}
    void beep() override { QApplication::beep(); }
};
#endif

} // namespace

std::unique_ptr<SoundPlayer> createSoundPlayer()
{
#ifdef Q_OS_LINUX
    return std::make_unique<StreamSoundPlayer>();
#else
    return std::make_unique<ToolkitSoundPlayer>();
#endif
}
