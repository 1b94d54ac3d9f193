#pragma once

#include "platform/SoundPlayer.h"

#include <QString>
#include <memory>

class CanberraBell;
class Playback;
class PulseOutput;

// Sound files decoded by libsndfile and streamed to the sound server a block
// at a time (ALSA's default device where no server answers); the beep, and
// the default sound of a file that cannot be played, from the desktop's
// bell through libcanberra.
//
// Nothing starts before the first sound is asked for (or made ready): no
// thread, no server connection. Each play opens and decodes its file on a
// thread of its own, so an open that hangs (a network mount) holds up no
// later play or stop; the output's thread sleeps while nothing plays. A
// prepared file waits on the server, its stream paused and full: its play
// only releases it, with no open, thread or allocation on the way. The end
// of a file, reported on the thread that saw it, is handed to the player's
// own thread and told there as fileEnded().
class StreamSoundPlayer final : public SoundPlayer {
    Q_OBJECT
public:
    StreamSoundPlayer();
    ~StreamSoundPlayer() override;

    void play(const QString &path) override;
    void stop() override;
    void beep() override;
    void prepare(const QString &path) override;
    void dropPrepared() override;

    struct Relay;

private:
    std::shared_ptr<Playback> newPlayback(const QString &path);
    void ended(const std::shared_ptr<Playback> &playback, bool failed);
    void endFile();
    void start(const std::shared_ptr<Playback> &playback);

    std::shared_ptr<CanberraBell> m_bell;
    std::shared_ptr<PulseOutput> m_output;
    std::shared_ptr<Playback> m_playing;
    // Held, ready for a play of m_preparedPath.
    std::shared_ptr<Playback> m_prepared;
    QString m_preparedPath;
    std::shared_ptr<Relay> m_relay;
};
