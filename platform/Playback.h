#pragma once

#include <QByteArray>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

// One file being played: its path, and its decoded samples on their way
// from the thread that reads the file to the output that sounds them.
//
// The samples pass through a bounded queue (a fraction of a second), so
// memory stays the same whatever the length of the file. The reader blocks
// while the queue is full; the output takes what is there without waiting
// (or, from a thread of its own, waits for it). A cancelled playback wakes
// both and takes no more samples.
class Playback {
public:
    explicit Playback(QByteArray file);

    const QByteArray path; // in the file system's encoding

    // The widest files the outputs take.
    static constexpr int MaxChannels = 32;
    static constexpr int MaxSampleRate = 384000;

    void cancel();
    bool isCancelled() const;

    // A held playback is made ready but not heard: the output keeps its
    // stream paused, and a file that cannot be played sounds no default
    // until it is released.
    void hold();
    void release();
    bool isHeld() const;
    // Waits while held; false once cancelled.
    bool waitReleased();

    // --- the reader's side
    void setFormat(int sampleRate, int channels);
    // The file cannot be played.
    void fail();
    // Queues |frames| frames; blocks while the queue is full. False once
    // the playback is cancelled.
    bool push(const float *samples, std::size_t frames);
    // The sound has no more samples.
    void finish();

    // --- the output's side
    // Called (on the reader's thread) when the format is known, when the
    // file failed, and when samples or the end arrive after a take found
    // nothing.
    void setWaker(std::function<void()> waker);
    bool formatKnown() const;
    bool failed() const;
    int sampleRate() const;
    int channels() const;
    // Moves up to |frames| whole frames into |samples| without waiting.
    std::size_t take(float *samples, std::size_t frames);
    // The same, but waits for samples; 0 at the end or once cancelled.
    std::size_t takeWaiting(float *samples, std::size_t frames);
    // Finished, and every sample taken.
    bool drained() const;

    // --- its end
    // Called once, on whichever thread ends the playback, when its sound is
    // over: played out (|failed| false), or nothing could be played of it
    // (true: the default sound stood in for it, or no output took it). Not
    // for a cancelled playback.
    void setOnEnd(std::function<void(bool failed)> onEnd);
    // Reports the end (once; nothing once cancelled).
    void end(bool failed);

private:
    std::size_t takeLocked(float *samples, std::size_t frames);
    void wakeOutput(std::unique_lock<std::mutex> &lock, bool always);

    mutable std::mutex m_mutex;
    std::condition_variable m_space;
    std::condition_variable m_samples;
    std::function<void()> m_waker;
    std::function<void(bool)> m_onEnd;
    std::vector<float> m_ring;
    std::size_t m_head = 0;  // index of the oldest sample
    std::size_t m_count = 0; // samples queued
    int m_sampleRate = 0;
    int m_channels = 0;
    bool m_cancelled = false;
    bool m_held = false;
    bool m_failed = false;
    bool m_finished = false;
    bool m_outputWaits = false;
    bool m_ended = false;
};
