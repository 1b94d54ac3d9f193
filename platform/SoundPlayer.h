#pragma once

#include <QString>
#include <memory>

// Sounds of the program, one at a time: starting a sound or stopping ends
// the one that is playing. No call blocks, and no failure reaches the caller.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts the sound file |path| in the background and returns at once.
    // A file that cannot be found or decoded plays the default sound instead.
    virtual void play(const QString &path) = 0;
    // Ends any sound this program is playing.
    virtual void stop() = 0;
    // The system beep.
    virtual void beep() = 0;
};

// The player of this platform.
std::unique_ptr<SoundPlayer> createSoundPlayer();
