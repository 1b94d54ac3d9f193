#include "platform/SoundDecoder.h"

#include "platform/LoadedLibrary.h"

#include <cerrno>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// clang-format off
#define SNDFILE_FUNCTIONS(F) \
    F(sf_close) \
    F(sf_command) \
    F(sf_error) \
    F(sf_open_virtual) \
    F(sf_readf_float)
// clang-format on
VELMORA_LOADED_LIBRARY(Sndfile, "libsndfile.so.1", SNDFILE_FUNCTIONS)
#undef SNDFILE_FUNCTIONS

} // namespace

// The decoder reads the file through these calls and never holds its
// descriptor: a decoder that has closed a descriptor it did not own (as
// one opened on a descriptor does when a file is not a sound) closes
// whatever another thread has opened under that number since.
struct SoundDecoder::File {
    int fd = -1;
    bool readFailed = false;
    SNDFILE *sound = nullptr;
    SF_INFO info{};

    ~File()
    {
        if (sound)
            Sndfile::sf_close(sound);
        if (fd >= 0)
            ::close(fd);
    }

    static File &of(void *user) { return *static_cast<File *>(user); }

    static sf_count_t length(void *user)
    {
        struct stat status {};
        return fstat(of(user).fd, &status) == 0 ? sf_count_t(status.st_size) : -1;
    }

    static sf_count_t seek(sf_count_t offset, int whence, void *user)
    {
        return lseek(of(user).fd, off_t(offset), whence);
    }

    static sf_count_t read(void *data, sf_count_t count, void *user)
    {
        File &file = of(user);
        auto *at = static_cast<char *>(data);
        sf_count_t done = 0;
        while (done < count) {
            const ssize_t got = ::read(file.fd, at + done, std::size_t(count - done));
            if (got > 0) {
                done += got;
            } else if (got == 0) {
                break;
            } else if (errno != EINTR) {
                file.readFailed = true;
                break;
            }
        }
        return done;
    }

    static sf_count_t write(const void *, sf_count_t, void *) { return 0; }

    static sf_count_t tell(void *user) { return lseek(of(user).fd, 0, SEEK_CUR); }
};

namespace {

QString bits(const char *kind, int count)
{
    return QStringLiteral("%1 %2 ビット").arg(QLatin1String(kind)).arg(count);
}

QString encodingName(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return bits("PCM", 8);
    case SF_FORMAT_PCM_16:
        return bits("PCM", 16);
    case SF_FORMAT_PCM_24:
        return bits("PCM", 24);
    case SF_FORMAT_PCM_32:
        return bits("PCM", 32);
    case SF_FORMAT_FLOAT:
        return QStringLiteral("IEEE 浮動小数点 32 ビット");
    case SF_FORMAT_DOUBLE:
        return QStringLiteral("IEEE 浮動小数点 64 ビット");
    case SF_FORMAT_ULAW:
        return QStringLiteral("μ-law");
    case SF_FORMAT_ALAW:
        return QStringLiteral("A-law");
    case SF_FORMAT_IMA_ADPCM:
        return QStringLiteral("IMA ADPCM");
    case SF_FORMAT_MS_ADPCM:
        return QStringLiteral("MS ADPCM");
    default:
        break;
    }
    // Anything else the decoder knows, by the decoder's own name.
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_SUBMASK;
    if (Sndfile::sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name)
        return QString::fromUtf8(info.name);
    return QStringLiteral("形式 0x%1").arg(format & SF_FORMAT_SUBMASK, 4, 16, QLatin1Char('0'));
}

SoundDecoder::Failure openFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return SoundDecoder::Failure::Missing;
    case ENXIO: // a FIFO without a writer, a socket
    case ENODEV:
        return SoundDecoder::Failure::NotAFile;
    default:
        return SoundDecoder::Failure::Unreadable;
    }
}

} // namespace

std::unique_ptr<SoundDecoder> SoundDecoder::open(const QByteArray &path, Failure *failure)
{
    Failure ignored = Failure::None;
    Failure &why = failure ? *failure : ignored;
    why = Failure::None;
    if (path.isEmpty()) {
        why = Failure::Missing;
        return nullptr;
    }
    auto file = std::make_unique<File>();
    // Never wait for a FIFO's writer or a device: the open returns at once,
    // and only a regular file goes on to the decoder.
    file->fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file->fd < 0) {
        why = openFailure(errno);
        return nullptr;
    }
    struct stat status {};
    if (fstat(file->fd, &status) != 0) {
        why = Failure::Unreadable;
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        why = Failure::NotAFile;
        return nullptr;
    }
    // The decoder's library is opened with the first sound.
    if (!Sndfile::load()) {
        why = Failure::NotASound;
        return nullptr;
    }
    static SF_VIRTUAL_IO io{&File::length, &File::seek, &File::read, &File::write, &File::tell};
    file->sound = Sndfile::sf_open_virtual(&io, SFM_READ, &file->info, file.get());
    if (!file->sound) {
        why = file->readFailed ? Failure::Unreadable : Failure::NotASound;
        return nullptr;
    }
    if (file->info.channels <= 0 || file->info.samplerate <= 0 || file->info.frames < 0) {
        why = Failure::NotASound;
        return nullptr;
    }
    return std::unique_ptr<SoundDecoder>(new SoundDecoder(std::move(file)));
}

SoundDecoder::SoundDecoder(std::unique_ptr<File> file)
    : m_file(std::move(file))
{
    m_facts.frames = m_file->info.frames;
    m_facts.sampleRate = m_file->info.samplerate;
    m_facts.channels = m_file->info.channels;
    m_facts.encoding = encodingName(m_file->info.format);
}

SoundDecoder::~SoundDecoder() = default;

qint64 SoundDecoder::read(float *samples, qint64 frames)
{
    const sf_count_t got = Sndfile::sf_readf_float(m_file->sound, samples, frames);
    return got > 0 ? qint64(got) : 0;
}
