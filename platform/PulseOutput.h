#pragma once

#include <memory>

class Playback;

// Sounds one playback at a time on the desktop's sound server (PulseAudio,
// or PipeWire through its PulseAudio service), as a stream fed a block at a
// time from the playback's queue.
//
// It runs a thread of its own, made with the output: the thread connects to
// the server and then sleeps in the server connection's main loop, waking
// only for a request, the server, or a stream that wants samples. No call
// waits for the server. Where no server answers, a playback goes to ALSA's
// default device instead; the next playback tries the server again.
class PulseOutput {
public:
    static std::shared_ptr<PulseOutput> start();
    ~PulseOutput();
    PulseOutput(const PulseOutput &) = delete;
    PulseOutput &operator=(const PulseOutput &) = delete;

    // Ends the playback that sounds and sounds |playback| instead, as soon
    // as its format is known; null only ends it.
    void play(const std::shared_ptr<Playback> &playback);
    // Ends the thread; waits for it at most |waitMs| milliseconds.
    void quit(int waitMs);

    struct Loop;

private:
    PulseOutput();
    std::shared_ptr<Loop> m_loop;
};
