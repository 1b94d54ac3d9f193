#include "platform/StreamSoundPlayer.h"

#include "platform/CanberraBell.h"
#include "platform/Playback.h"
#include "platform/PulseOutput.h"
#include "platform/SoundDecoder.h"

#include <QFile>
#include <QMetaObject>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Frames decoded at a time.
constexpr qint64 BlockFrames = 2048;

// Ending the program waits at most this long for the threads that talk to
// the sound server, so a server that does not answer cannot hold it up.
constexpr int QuitWaitMs = 250;

// The reader of one playback: opens and decodes the file into the
// playback's queue, or rings the bell in its place.
void readFile(const std::shared_ptr<Playback> &playback, const std::shared_ptr<CanberraBell> &bell)
{
    const auto decoder = SoundDecoder::open(playback->path);
    if (playback->isCancelled())
        return;
    if (!decoder || decoder->facts().channels > Playback::MaxChannels
        || decoder->facts().sampleRate > Playback::MaxSampleRate) {
        playback->fail();
        // A prepared file's default sound waits for its play.
        if (playback->waitReleased()) {
            bell->ring(CanberraBell::Slot::File, playback);
            playback->end(true);
        }
        return;
    }
    const int channels = decoder->facts().channels;
    playback->setFormat(decoder->facts().sampleRate, channels);
    std::vector<float> block(std::size_t(BlockFrames * channels));
    while (const qint64 frames = decoder->read(block.data(), BlockFrames)) {
        if (!playback->push(block.data(), std::size_t(frames)))
            return;
    }
    playback->finish();
}

} // namespace

// Carries the end of a playback from the thread that saw it to the player,
// for as long as the player lives: the player clears it as it goes.
struct StreamSoundPlayer::Relay {
    std::mutex mutex;
    StreamSoundPlayer *player = nullptr;

    void post(const std::weak_ptr<Playback> &playback, bool failed)
    {
        std::lock_guard lock(mutex);
        if (!player)
            return;
        // Posted under the lock: the player cannot go in between, and an
        // event posted to it goes with it.
        QMetaObject::invokeMethod(
            player,
            [target = player, playback, failed] {
                if (const auto ending = playback.lock())
                    target->ended(ending, failed);
            },
            Qt::QueuedConnection);
    }
};

StreamSoundPlayer::StreamSoundPlayer()
    : m_bell(std::make_shared<CanberraBell>())
    , m_relay(std::make_shared<Relay>())
{
    m_relay->player = this;
}

StreamSoundPlayer::~StreamSoundPlayer()
{
    {
        std::lock_guard lock(m_relay->mutex);
        m_relay->player = nullptr;
    }
    endFile();
    if (m_output)
        m_output->quit(QuitWaitMs);
    m_bell->quit(QuitWaitMs);
}

void StreamSoundPlayer::play(const QString &path)
{
    if (m_prepared && path == m_preparedPath) {
        // Opened, decoded and on the server already: only the word to go.
        m_playing = std::move(m_prepared);
        m_prepared.reset();
        m_playing->release();
        return;
    }
    endFile();
    m_playing = newPlayback(path);
    start(m_playing);
}

void StreamSoundPlayer::prepare(const QString &path)
{
    if (m_playing && !m_playing->drained())
        return;
    if (m_prepared && path == m_preparedPath)
        return;
    endFile();
    m_prepared = newPlayback(path);
    m_preparedPath = path;
    m_prepared->hold();
    start(m_prepared);
}

void StreamSoundPlayer::dropPrepared()
{
    if (!m_prepared)
        return;
    m_prepared->cancel();
    m_prepared.reset();
    if (!m_playing && m_output)
        m_output->play(nullptr);
}

std::shared_ptr<Playback> StreamSoundPlayer::newPlayback(const QString &path)
{
    auto playback = std::make_shared<Playback>(QFile::encodeName(path));
    playback->setOnEnd([relay = m_relay, weak = std::weak_ptr<Playback>(playback)](bool failed) {
        relay->post(weak, failed);
    });
    return playback;
}

// A playback's end, on the player's thread. One that another play or a stop
// ended meanwhile is over already; a prepared one that has not been played
// is told nobody.
void StreamSoundPlayer::ended(const std::shared_ptr<Playback> &playback, bool failed)
{
    if (playback != m_playing || playback->isCancelled())
        return;
    emit fileEnded(failed ? FileEnd::Failed : FileEnd::Played);
}

void StreamSoundPlayer::start(const std::shared_ptr<Playback> &playback)
{
    if (!m_output)
        m_output = PulseOutput::start();
    m_output->play(playback);
    std::thread([playback, bell = m_bell] { readFile(playback, bell); }).detach();
}

void StreamSoundPlayer::stop()
{
    endFile();
    if (m_output)
        m_output->play(nullptr);
}

void StreamSoundPlayer::beep()
{
    m_bell->ring(CanberraBell::Slot::Beep);
}

void StreamSoundPlayer::endFile()
{
    if (m_playing)
        m_playing->cancel();
    m_playing.reset();
    if (m_prepared)
        m_prepared->cancel();
    m_prepared.reset();
    m_bell->cancel(CanberraBell::Slot::File);
}
