#pragma once

#include "platform/SoundPlayer.h"

#include <QStringList>

// Records what would have sounded: "play:<path>", "stop", "beep"; and apart
// from it what was made ready unheard: "prepare:<path>", "drop". Its files
// end only when the test says so (finishFile()).
class FakeSoundPlayer final : public SoundPlayer {
public:
    void play(const QString &path) override { calls << QStringLiteral("play:") + path; }
    void stop() override { calls << QStringLiteral("stop"); }
    void beep() override { calls << QStringLiteral("beep"); }
    void prepare(const QString &path) override { prepared << QStringLiteral("prepare:") + path; }
    void dropPrepared() override { prepared << QStringLiteral("drop"); }

    // The file of the last play comes to its end, as the real player tells
    // it: on the test's thread, after the call that played it.
    void finishFile(FileEnd end = FileEnd::Played) { emit fileEnded(end); }

    QStringList calls;
    QStringList prepared;
};
