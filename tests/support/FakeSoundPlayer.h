#pragma once

#include "platform/SoundPlayer.h"

#include <QStringList>

// Records what would have sounded: "play:<path>", "stop", "beep".
class FakeSoundPlayer final : public SoundPlayer {
public:
    void play(const QString &path) override { calls << QStringLiteral("play:") + path; }
    void stop() override { calls << QStringLiteral("stop"); }
    void beep() override { calls << QStringLiteral("beep"); }

    QStringList calls;
};
