#pragma once

#include <memory>

class Playback;

// Sounds a playback on ALSA's default device, for where no sound server
// answers. Each playback gets a thread of its own, which ends with it: it
// writes a fiftieth of a second at a time, so a cancel ends the sound within
// about that. Where the device cannot be opened the playback stays silent.
class AlsaOutput {
public:
    static void start(const std::shared_ptr<Playback> &playback);
};
