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
    void play(const QString &) override {}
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
