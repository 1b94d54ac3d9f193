/*
 * Plays one Playback at a time through a PulseAudio server, on a detached thread running the
 * PulseAudio main loop. Other threads store a request under the mutex and wake the loop; each pass
 * of run() has follow() compare it with the current playback. follow() connects when first needed
 * and starts a stream once format and server are ready, and pump() moves samples from the queue
 * into it. Server callbacks run inside the iterate call on the same thread, so connection and
 * stream fields need no lock. Without the library or a server, playbacks go to ALSA.
 */
#include "platform/PulseOutput.h"

#include "platform/AlsaOutput.h"
#include "platform/LoadedLibrary.h"
#include "platform/Playback.h"

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pulse/pulseaudio.h>
#include <thread>

namespace {

// clang-format off
#define PULSE_FUNCTIONS(F) \
    F(pa_channel_map_init_extend) \
    F(pa_context_connect) \
    F(pa_context_disconnect) \
    F(pa_context_get_state) \
    F(pa_context_new_with_proplist) \
    F(pa_context_set_state_callback) \
    F(pa_context_unref) \
    F(pa_gettimeofday) \
    F(pa_mainloop_free) \
    F(pa_mainloop_get_api) \
    F(pa_mainloop_iterate) \
    F(pa_mainloop_new) \
    F(pa_mainloop_wakeup) \
    F(pa_operation_unref) \
    F(pa_proplist_free) \
    F(pa_proplist_new) \
    F(pa_proplist_sets) \
    F(pa_stream_begin_write) \
    F(pa_stream_cancel_write) \
    F(pa_stream_connect_playback) \
    F(pa_stream_cork) \
    F(pa_stream_disconnect) \
    F(pa_stream_drain) \
    F(pa_stream_get_state) \
    F(pa_stream_new_with_proplist) \
    F(pa_stream_set_state_callback) \
    F(pa_stream_set_write_callback) \
    F(pa_stream_unref) \
    F(pa_stream_writable_size) \
    F(pa_stream_write) \
    F(pa_timeval_add) \
    F(pa_usec_to_bytes)
// clang-format on
VELMORA_LOADED_LIBRARY(Pulse, "libpulse.so.0", PULSE_FUNCTIONS)
#undef PULSE_FUNCTIONS

// A connection that has not come up by then counts as no server.
constexpr pa_usec_t ConnectTimeoutUs = 2 * PA_USEC_PER_SEC;
// What the server keeps buffered of a stream: short enough that a sound
// starts and ends at once, long enough not to run dry on a busy machine
// (50 ms did, with two CPUs and eight busy processes: gaps of 10 ms).
constexpr pa_usec_t StreamBufferUs = 200 * PA_USEC_PER_MSEC;

} // namespace

// Everything below but the requests is touched by the loop's thread only.
struct PulseOutput::Loop : std::enable_shared_from_this<Loop> {
    enum class Server { None, Connecting, Ready, Failed };

    // Calls through a loaded pointer, so a Loop may only be made after Pulse::load() has returned
    // true.
    pa_mainloop *mainloop = Pulse::pa_mainloop_new();
    // How the sound server lists us: the running program's name, taken
    // where the loop is made.
    const QByteArray name = QCoreApplication::applicationName().toUtf8();

    // Requests, from other threads.
    std::mutex mutex;
    std::condition_variable ended;
    std::shared_ptr<Playback> wanted;
    bool quitting = false;
    bool done = false;

    pa_context *context = nullptr;
    Server server = Server::None;
    pa_time_event *connectTimeout = nullptr;
    std::shared_ptr<Playback> current; // the playback last taken on
    // Only compared, never dereferenced; it keeps a playback from trying a failed server again on
    // every pass.
    const Playback *tried = nullptr;   // the playback that last tried to connect
    pa_stream *stream = nullptr;
    bool corked = false; // the stream of a held playback, paused
    bool draining = false;
    // Also set once current has had a stream or could get none: follow() then starts nothing more
    // for it.
    bool handedOn = false; // current went to ALSA

    ~Loop() { Pulse::pa_mainloop_free(mainloop); }

    void wake() { Pulse::pa_mainloop_wakeup(mainloop); }

    // follow() runs with the mutex released, so other threads can leave requests meanwhile. The
    // iterate call blocks until a server event, the timer or wake(), and the next pass acts on
    // what changed.
    void run()
    {
        for (;;) {
            std::shared_ptr<Playback> next;
            {
                std::lock_guard lock(mutex);
                if (quitting)
                    break;
                next = wanted;
            }
            follow(next);
            if (Pulse::pa_mainloop_iterate(mainloop, 1, nullptr) < 0)
                break;
        }
        endStream();
        disconnect();
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        ended.notify_all();
    }

    // --- the server connection

    void connect()
    {
        disconnect();
        pa_proplist *props = Pulse::pa_proplist_new();
        Pulse::pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, name.constData());
        Pulse::pa_proplist_sets(props, PA_PROP_APPLICATION_ID, name.constData());
        context = Pulse::pa_context_new_with_proplist(Pulse::pa_mainloop_get_api(mainloop),
                                                      name.constData(), props);
        Pulse::pa_proplist_free(props);
        if (!context) {
            server = Server::Failed;
            return;
        }
        Pulse::pa_context_set_state_callback(context, &Loop::onContextState, this);
        server = Server::Connecting;
        if (Pulse::pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            // disconnect() sets the state to None, so Failed must be set after it; with None left,
            // follow() would connect again on every pass.
            disconnect();
            server = Server::Failed;
            return;
        }
        // Made without a time, the event is idle until time_restart() arms it for 2 seconds from
        // now.
        connectTimeout = Pulse::pa_mainloop_get_api(mainloop)->time_new(
            Pulse::pa_mainloop_get_api(mainloop), nullptr, &Loop::onConnectTimeout, this);
        struct timeval deadline {};
        Pulse::pa_gettimeofday(&deadline);
        Pulse::pa_timeval_add(&deadline, ConnectTimeoutUs);
        Pulse::pa_mainloop_get_api(mainloop)->time_restart(connectTimeout, &deadline);
    }

    void disconnect()
    {
        endStream();
        stopConnectTimeout();
        if (context) {
            // Without this, pa_context_disconnect() would report TERMINATED to onContextState(),
            // which takes it for a failed server.
            Pulse::pa_context_set_state_callback(context, nullptr, nullptr);
            Pulse::pa_context_disconnect(context);
            Pulse::pa_context_unref(context);
        }
        context = nullptr;
        server = Server::None;
    }

    void stopConnectTimeout()
    {
        if (connectTimeout)
            Pulse::pa_mainloop_get_api(mainloop)->time_free(connectTimeout);
        connectTimeout = nullptr;
    }

    // Mostly records the state, on which the next pass of run() acts. When the connection is lost,
    // a playback that has a stream ends as failed, while one still waiting is left for follow() to
    // hand to ALSA. The dead context stays until disconnect() is next called.
    static void onContextState(pa_context *context, void *userdata)
    {
        auto *loop = static_cast<Loop *>(userdata);
        switch (Pulse::pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            loop->stopConnectTimeout();
            loop->server = Server::Ready;
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            loop->stopConnectTimeout();
            if (loop->stream)
                loop->current->end(true);
            loop->endStream(); // gone with the connection
            loop->server = Server::Failed;
            break;
        default:
            break;
        }
    }

    static void onConnectTimeout(pa_mainloop_api *, pa_time_event *, const struct timeval *,
                                 void *userdata)
    {
        auto *loop = static_cast<Loop *>(userdata);
        loop->disconnect();
        loop->server = Server::Failed;
    }

    // --- the playback

    // Brings the output in line with the playback wanted now.
    void follow(const std::shared_ptr<Playback> &next)
    {
        // The order matters: endStream() may set handedOn, which must be false for the new
        // playback. A null request just ends the old one.
        if (next != current) {
            endStream();
            current = next;
            handedOn = false;
        }
        if (stream) {
            if (corked && !current->isHeld()) {
                corked = false;
                if (pa_operation *op = Pulse::pa_stream_cork(stream, 0, nullptr, nullptr))
                    Pulse::pa_operation_unref(op);
            }
            // The waker only interrupts the loop, so samples that came after an empty take are
            // fetched here.
            pump();
            return;
        }
        if (!current || handedOn || current->isCancelled())
            return;
        // A server that failed before may be back for a new playback.
        if (server == Server::None || (server == Server::Failed && tried != current.get())) {
            tried = current.get();
            connect();
        }
        if (!current->formatKnown() || current->failed())
            return;
        // While the server is Connecting nothing happens here; its state callback leads to another
        // pass. A held playback is not handed to ALSA until release() wakes the loop.
        if (server == Server::Ready)
            startStream();
        else if (server == Server::Failed && !current->isHeld()) {
            handedOn = true;
            AlsaOutput::start(current);
        }
    }

    void startStream()
    {
        pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, uint32_t(current->sampleRate()),
                                    uint8_t(current->channels())};
        pa_channel_map map;
        Pulse::pa_channel_map_init_extend(&map, sampleFormat.channels, PA_CHANNEL_MAP_WAVEEX);
        pa_proplist *props = Pulse::pa_proplist_new();
        Pulse::pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "event");
        Pulse::pa_proplist_sets(props, PA_PROP_MEDIA_FILENAME, current->path.constData());
        stream = Pulse::pa_stream_new_with_proplist(context, name.constData(), &sampleFormat, &map,
                                                    props);
        Pulse::pa_proplist_free(props);
        if (!stream) {
            handedOn = true; // nothing to play it with
            current->end(true);
            return;
        }
        Pulse::pa_stream_set_state_callback(stream, &Loop::onStreamState, this);
        Pulse::pa_stream_set_write_callback(stream, &Loop::onWritable, this);
        pa_buffer_attr buffer;
        buffer.maxlength = uint32_t(-1);
        // For 48 kHz stereo, 200 ms are 9600 frames of 8 bytes, so 76800 bytes. The fields set to
        // uint32_t(-1) leave the choice to the server.
        buffer.tlength = uint32_t(Pulse::pa_usec_to_bytes(StreamBufferUs, &sampleFormat));
        buffer.prebuf = uint32_t(-1);
        buffer.minreq = uint32_t(-1);
        buffer.fragsize = uint32_t(-1);
        // endStream() leaves this flag as it was, and pump() writes nothing while it is true.
        draining = false;
        // A held playback fills its stream while paused; releasing it
        // starts the samples that are already there.
        corked = current->isHeld();
        const auto flags =
            pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | (corked ? PA_STREAM_START_CORKED : 0));
        if (Pulse::pa_stream_connect_playback(stream, nullptr, &buffer, flags, nullptr, nullptr)
            < 0) {
            endStream();
            handedOn = true;
            current->end(true);
        }
    }

    // Without a stream this returns before touching handedOn, which connect() relies on: its
    // disconnect() must not mark the new playback as over. The callbacks are removed first, for
    // pa_stream_disconnect() would otherwise report TERMINATED and onStreamState() would end the
    // playback as failed.
    void endStream()
    {
        if (!stream)
            return;
        Pulse::pa_stream_set_state_callback(stream, nullptr, nullptr);
        Pulse::pa_stream_set_write_callback(stream, nullptr, nullptr);
        Pulse::pa_stream_disconnect(stream);
        Pulse::pa_stream_unref(stream);
        stream = nullptr;
        corked = false;
        // A playback that had its stream is over.
        handedOn = true;
    }

    static void onStreamState(pa_stream *stream, void *userdata)
    {
        auto *loop = static_cast<Loop *>(userdata);
        switch (Pulse::pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            loop->pump();
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            loop->current->end(true);
            loop->endStream();
            break;
        default:
            break;
        }
    }

    static void onWritable(pa_stream *, size_t, void *userdata)
    {
        static_cast<Loop *>(userdata)->pump();
    }

    // Writes what the server asks for and the queue holds; at the end of
    // the file lets the stream play out, then ends it.
    void pump()
    {
        // follow() and two callbacks come here whatever the stream's state; once a drain has been
        // asked for, nothing more is written.
        if (!stream || draining || Pulse::pa_stream_get_state(stream) != PA_STREAM_READY)
            return;
        const size_t frameBytes = sizeof(float) * size_t(current->channels());
        size_t writable = Pulse::pa_stream_writable_size(stream);
        // The library's error value; being unsigned, it would pass for a huge amount of room.
        if (writable == size_t(-1))
            return;
        while (writable >= frameBytes) {
            void *data = nullptr;
            size_t bytes = writable;
            if (Pulse::pa_stream_begin_write(stream, &data, &bytes) < 0 || !data)
                break;
            // If 100 bytes are offered and a frame takes 8, at most 12 frames (96 bytes) go out,
            // and the 4 bytes left over end the loop.
            const size_t frames = current->take(static_cast<float *>(data), bytes / frameBytes);
            // The block begun has to be given back unwritten. Unless the sound is finished, the
            // empty take() also makes the next push() wake the loop, which brings pump() back.
            if (frames == 0) {
                Pulse::pa_stream_cancel_write(stream);
                break;
            }
            Pulse::pa_stream_write(stream, data, frames * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
            writable -= frames * frameBytes;
        }
        // Tested after the loop, as the last take() may have emptied the queue. The drain calls
        // onDrained() once the server has played what it holds.
        if (current->drained()) {
            draining = true;
            if (pa_operation *op = Pulse::pa_stream_drain(stream, &Loop::onDrained, this))
                Pulse::pa_operation_unref(op);
        }
    }

    static void onDrained(pa_stream *drained, int, void *userdata)
    {
        auto *loop = static_cast<Loop *>(userdata);
        if (drained != loop->stream)
            return;
        loop->endStream();
        loop->current->end(false);
    }
};

std::shared_ptr<PulseOutput> PulseOutput::start()
{
    std::shared_ptr<PulseOutput> output(new PulseOutput);
    // The thread has its own reference, so the Loop lives until run() returns even if this object
    // goes first.
    if (output->m_loop)
        std::thread([loop = output->m_loop] { loop->run(); }).detach();
    return output;
}

// The server's library is opened with the first sound; without it, every
// playback goes to ALSA.
PulseOutput::PulseOutput()
    : m_loop(Pulse::load() ? std::make_shared<Loop>() : nullptr)
{}

PulseOutput::~PulseOutput()
{
    quit(0);
}

void PulseOutput::play(const std::shared_ptr<Playback> &playback)
{
    if (!m_loop) {
        if (playback)
            AlsaOutput::start(playback);
        return;
    }
    if (playback) {
        // Set before the request is stored, so that a format arriving in between still wakes the
        // loop. A strong pointer would make a cycle, for the loop holds the playback and the
        // playback its waker.
        playback->setWaker([weak = std::weak_ptr<Loop>(m_loop)] {
            if (const auto loop = weak.lock())
                loop->wake();
        });
    }
    {
        std::lock_guard lock(m_loop->mutex);
        m_loop->wanted = playback;
    }
    m_loop->wake();
}

void PulseOutput::quit(int waitMs)
{
    if (!m_loop)
        return;
    std::unique_lock lock(m_loop->mutex);
    m_loop->quitting = true;
    m_loop->wanted.reset();
    m_loop->wake();
    // The wait releases the mutex, which run() needs to see quitting and to set done. With waitMs
    // 0, as from the destructor, it does not block for the thread, which then ends on its own.
    m_loop->ended.wait_for(lock, std::chrono::milliseconds(waitMs),
                           [this] { return m_loop->done; });
}
