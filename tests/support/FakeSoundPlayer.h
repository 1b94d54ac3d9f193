#pragma once

#include "platform/SoundPlayer.h"

#include <QStringList>

// Records what would have sounded: "play:<path>", "stop", "beep"; and apart
// from it what was made ready unheard: "prepare:<path>", "drop".
class FakeSoundPlayer final : public SoundPlayer {
public:
    void play(const QString &path) override { calls << QStringLiteral("play:") + path; }
    void stop() override { calls << QStringLiteral("stop"); }
    void beep() override { calls << QStringLiteral("beep"); }
    void prepare(const QString &path) override { prepared << QStringLiteral("prepare:") + path; }
    void dropPrepared() override { prepared << QStringLiteral("drop"); }

    QStringList calls;
    QStringList prepared;
};
