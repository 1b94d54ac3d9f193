#pragma once

#include <QObject>
#include <QString>
#include <memory>

// Sounds of the program. Files play one at a time: playing a file or
// stopping ends the file that is playing. The beep sounds beside a playing
// file and leaves it alone. No call blocks, and no failure reaches the
// caller, also where there is no sound server or device at all; the end of
// a file comes as fileEnded(), on the thread the player lives on.
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    // How a file that played came to its end.
    enum class FileEnd {
        Played, // the samples are out
        Failed, // nothing of it could be played (the default sound stood in)
    };
    Q_ENUM(FileEnd)

    ~SoundPlayer() override = default;
    // Starts the sound file |path| in the background and returns at once.
    // A file that cannot be found or decoded plays the default sound instead.
    virtual void play(const QString &path) = 0;
    // Ends any sound this program is playing.
    virtual void stop() = 0;
    // The system beep.
    virtual void beep() = 0;

    // Makes a later play(|path|) start at once: the file opened, its first
    // samples decoded and their stream held paused, with nothing heard.
    // Does nothing while a file plays. The next play of the same path
    // starts it; a play of another, stop() or dropPrepared() ends it.
    virtual void prepare(const QString &path) { Q_UNUSED(path) }
    // Ends a prepared sound unheard; a file that plays goes on.
    virtual void dropPrepared() {}

signals:
    // The file of the last play() came to its end by itself. Not after
    // stop(), nor for a file that another play() ended; a prepared file
    // counts from its play.
    void fileEnded(SoundPlayer::FileEnd end);
};

// The player of this platform.
std::unique_ptr<SoundPlayer> createSoundPlayer();
