#include "platform/SoundPlayer.h"

#include <QApplication>

namespace {

// Until a real backend lands: the toolkit's beep, no files.
class ToolkitSoundPlayer final : public SoundPlayer {
public:
    void play(const QString &) override {}
    void stop() override {}
    void beep() override { QApplication::beep(); }
};

} // namespace

std::unique_ptr<SoundPlayer> createSoundPlayer()
{
    return std::make_unique<ToolkitSoundPlayer>();
}
