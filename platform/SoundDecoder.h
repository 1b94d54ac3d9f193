#pragma once

#include <QString>
#include <memory>

// A sound file opened for decoding, read a block at a time as interleaved
// 32-bit floats, whatever its own sample format.
//
// Opening never waits for a writer or a device: the file is opened without
// blocking and must be a regular file before anything reads it, so a FIFO,
// a device or a folder fails at once. (An open on a hung network mount can
// still block; callers open off the user-interface thread.)
class SoundDecoder {
public:
    enum class Failure {
        None,
        Missing,    // no such file
        NotAFile,   // a folder, a FIFO, a device
        Unreadable, // no permission, an input/output error
        NotASound,  // read, but no format the decoder knows
    };

    // What the decoder sees of a file.
    struct Facts {
        qint64 frames = 0; // samples per channel
        int sampleRate = 0;
        int channels = 0;
        QString encoding; // "PCM 24 ビット", "IEEE 浮動小数点 32 ビット", "μ-law", ...
    };

    // Opens |path| (in the file system's encoding); null with |failure| set
    // when it cannot be played.
    static std::unique_ptr<SoundDecoder> open(const QByteArray &path, Failure *failure = nullptr);
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder &) = delete;
    SoundDecoder &operator=(const SoundDecoder &) = delete;

    const Facts &facts() const { return m_facts; }

    // Decodes up to |frames| frames into |samples| (room for frames x
    // channels floats). Returns the frames decoded; 0 at the end of the
    // sound or where the file ends early or fails.
    qint64 read(float *samples, qint64 frames);

private:
    struct File;
    explicit SoundDecoder(std::unique_ptr<File> file);
    std::unique_ptr<File> m_file;
    Facts m_facts;
};
