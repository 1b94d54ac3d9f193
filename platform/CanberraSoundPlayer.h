#pragma once

#include "platform/SoundPlayer.h"

#include <memory>

// Sounds through libcanberra (on a desktop: its PulseAudio backend).
//
// Every request is handed to a worker thread of its own, so no call waits
// for the sound server, also when it is slow, hung or missing. The worker
// connects at the first request and again after a failure, so a server that
// starts later is found. A file plays under one id, which a new file or a
// stop cancels; the beep plays under another id, beside a playing file.
class CanberraSoundPlayer final : public SoundPlayer {
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;

    void play(const QString &path) override;
    void stop() override;
    void beep() override;

    struct Worker;

private:
    std::shared_ptr<Worker> m_worker;
};
