#pragma once

#include <atomic>
#include <memory>
#include <mutex>

class Playback;

// The desktop's bell through libcanberra, which plays its event-sound
// theme's "bell" (our own beep where the theme has none), from the server's
// sample cache once it has played there.
//
// The bell sounds in one of two slots: the beep's, and the file's, where it
// stands in for a file that cannot be played; a new sound in a slot ends the
// one before it, and the two slots sound beside each other. Requests go to a
// worker thread of its own, started at the first bell, so no call waits for
// the sound server, also when it is slow, hung or missing. The worker
// connects at the first bell and again after a failure.
class CanberraBell {
public:
    enum class Slot { Beep = 1, File = 2 };

    CanberraBell();
    ~CanberraBell();
    CanberraBell(const CanberraBell &) = delete;
    CanberraBell &operator=(const CanberraBell &) = delete;

    // Rings the bell in |slot| (from any thread). For the file's slot, |instead| is the
    // playback the bell stands in for: once that is cancelled, nothing sounds.
    void ring(Slot slot, std::shared_ptr<Playback> instead = nullptr);
    // Ends the bell in |slot|.
    void cancel(Slot slot);
    // Ends the worker; waits for it at most |waitMs| milliseconds.
    void quit(int waitMs);

    struct Worker;

private:
    std::shared_ptr<Worker> m_worker;
    std::once_flag m_start;
    std::atomic<bool> m_started = false;
};
