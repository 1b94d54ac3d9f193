/*
 * A bounded ring buffer under a mutex that carries decoded samples from a reading thread to an
 * output. The reader calls setFormat(), then push() repeatedly and finish(); the output calls
 * take() or takeWaiting() until the queue is drained. push() waits on m_space and takeWaiting() on
 * m_samples, while an output that does not block is told through the waker. Cancelling sets a flag
 * that both waits test, so neither side stays blocked.
 */
#include "platform/Playback.h"

#include <algorithm>

namespace {

// Samples the queue holds: 512 KiB, two thirds of a second of 48 kHz stereo.
constexpr std::size_t QueueSamples = 1 << 17;

} // namespace

Playback::Playback(QByteArray file)
    : path(std::move(file))
{}

void Playback::cancel()
{
    {
        // The flag and the emptied ring change under one lock: push() and takeLocked() test the
        // flag first and so do not divide by a ring size of 0.
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_ring = {};
        m_count = 0;
    }
    m_space.notify_all();
    m_samples.notify_all();
}

bool Playback::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void Playback::hold()
{
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void Playback::release()
{
    std::unique_lock lock(m_mutex);
    m_held = false;
    m_space.notify_all();
    wakeOutput(lock, true);
}

bool Playback::isHeld() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

bool Playback::waitReleased()
{
    std::unique_lock lock(m_mutex);
    m_space.wait(lock, [this] { return m_cancelled || !m_held; });
    return !m_cancelled;
}

// The channel count must be above 0, and the call must come before push(), which would otherwise
// wait on a ring of size 0. For 6 channels 131072 % 6 is 2, so the ring gets 131070 samples and no
// frame straddles its end.
void Playback::setFormat(int sampleRate, int channels)
{
    std::unique_lock lock(m_mutex);
    m_sampleRate = sampleRate;
    m_channels = channels;
    // Whole frames only.
    m_ring.resize(QueueSamples - QueueSamples % std::size_t(channels));
    wakeOutput(lock, true);
}

void Playback::fail()
{
    std::unique_lock lock(m_mutex);
    m_failed = true;
    wakeOutput(lock, true);
}

bool Playback::push(const float *samples, std::size_t frames)
{
    std::size_t left = frames * std::size_t(m_channels);
    while (left > 0) {
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [this] { return m_cancelled || m_count < m_ring.size(); });
        if (m_cancelled)
            return false;
        // Into the free part of the ring, up to its end.
        const std::size_t tail = (m_head + m_count) % m_ring.size();
        // One contiguous piece is copied per pass. In a ring of 8 with head 5 and 2 queued, tail
        // is 7 and room is min(6, 1) = 1; the next pass goes on at index 0.
        const std::size_t room = std::min(m_ring.size() - m_count, m_ring.size() - tail);
        const std::size_t n = std::min(left, room);
        std::copy_n(samples, n, m_ring.begin() + std::ptrdiff_t(tail));
        samples += n;
        left -= n;
        m_count += n;
        m_samples.notify_one();
        wakeOutput(lock, false);
    }
    return true;
}

void Playback::finish()
{
    std::unique_lock lock(m_mutex);
    m_finished = true;
    m_samples.notify_all();
    wakeOutput(lock, true);
}

void Playback::setWaker(std::function<void()> waker)
{
    std::lock_guard lock(m_mutex);
    m_waker = std::move(waker);
}

bool Playback::formatKnown() const
{
    std::lock_guard lock(m_mutex);
    return m_channels > 0;
}

bool Playback::failed() const
{
    std::lock_guard lock(m_mutex);
    return m_failed;
}

int Playback::sampleRate() const
{
    std::lock_guard lock(m_mutex);
    return m_sampleRate;
}

int Playback::channels() const
{
    std::lock_guard lock(m_mutex);
    return m_channels;
}

std::size_t Playback::take(float *samples, std::size_t frames)
{
    std::lock_guard lock(m_mutex);
    const std::size_t got = takeLocked(samples, frames);
    m_outputWaits = got == 0 && !m_finished;
    return got;
}

std::size_t Playback::takeWaiting(float *samples, std::size_t frames)
{
    std::unique_lock lock(m_mutex);
    m_samples.wait(lock, [this] { return m_cancelled || m_finished || m_count > 0; });
    return takeLocked(samples, frames);
}

bool Playback::drained() const
{
    std::lock_guard lock(m_mutex);
    return m_finished && m_count == 0;
}

void Playback::setOnEnd(std::function<void(bool)> onEnd)
{
    std::lock_guard lock(m_mutex);
    m_onEnd = std::move(onEnd);
}

void Playback::end(bool failed)
{
    std::function<void(bool)> onEnd;
    {
        std::lock_guard lock(m_mutex);
        if (m_ended || m_cancelled)
            return;
        // The callback is moved out under the lock but called without it, so it may call back into
        // this object; the flag stops a second report.
        m_ended = true;
        onEnd = std::move(m_onEnd);
    }
    if (onEnd)
        onEnd(failed);
}

std::size_t Playback::takeLocked(float *samples, std::size_t frames)
{
    if (m_cancelled || m_channels == 0)
        return 0;
    const std::size_t channels = std::size_t(m_channels);
    const std::size_t wanted = std::min(frames * channels, m_count - m_count % channels);
    // Samples that run over the ring's end take two passes: with head 7 and 3 wanted in a ring of
    // 8, first 1 sample is copied, then 2 from index 0.
    for (std::size_t done = 0; done < wanted;) {
        const std::size_t n = std::min(wanted - done, m_ring.size() - m_head);
        std::copy_n(m_ring.begin() + std::ptrdiff_t(m_head), n, samples + done);
        m_head = (m_head + n) % m_ring.size();
        m_count -= n;
        done += n;
    }
    if (wanted > 0)
        m_space.notify_one();
    // A sound played to its end keeps no memory.
    if (m_finished && m_count == 0)
        m_ring = {};
    return wanted / channels;
}

// Tells the output that something changed: |always| for the format, a
// failure and the end; for samples only after a take that found nothing, not
// for every block.
void Playback::wakeOutput(std::unique_lock<std::mutex> &lock, bool always)
{
    if (!m_waker || !(always || m_outputWaits))
        return;
    m_outputWaits = false;
    // Copied and called with the mutex released, because the waker may lead to calls that lock it.
    // Later pushes stay quiet until another take() finds nothing.
    const auto waker = m_waker;
    lock.unlock();
    waker();
    lock.lock();
}
