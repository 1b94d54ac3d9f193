// Sound files opened for decoding: what each kind of file gives, and that
// the descriptor the decoder opens is closed exactly once, whether the file
// plays or not. A second close of a number closes whatever another thread
// (the sound server's connection, say) has opened under it since.
#include "platform/SoundDecoder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Counts closes the kernel refused with EBADF, meaning the number was not open at the time.
// Atomic, because close() below may run in several threads at once.
std::atomic<int> badCloses{0};

// A file of |frames| 16-bit mono frames at 8000 Hz, a rising ramp.
QByteArray wave(int frames)
{
    QByteArray samples;
    for (int i = 0; i < frames; ++i) {
        const qint16 s = qToLittleEndian(qint16(i * 64));
        samples.append(reinterpret_cast<const char *>(&s), 2);
    }
    auto le32 = [](quint32 v) {
        v = qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char *>(&v), 4);
    };
    auto le16 = [](quint16 v) {
        v = qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char *>(&v), 2);
    };
    // The RIFF size leaves out the first 8 of the 44 header bytes, hence 36. For 800 frames the
    // samples take 1600 bytes, the RIFF size is 1636 and the whole file is 1644 bytes.
    return "RIFF" + le32(quint32(36 + samples.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1)
           + le32(8000) + le32(16000) + le16(2) + le16(16) + "data" + le32(quint32(samples.size()))
           + samples;
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot).size());
}

} // namespace

// Every close in the process, the decoder's own included, passes here.
extern "C" int close(int fd)
{
    // Asks the kernel directly, since calling close() here would only call this function again. On
    // failure syscall() returns -1 and sets errno, as the C library's close() does. errno means
    // nothing after a success, so the result is tested first.
    const long result = syscall(SYS_close, fd);
    if (result != 0 && errno == EBADF)
        ++badCloses;
    return int(result);
}

class TestSoundDecoder : public QObject {
    Q_OBJECT
private slots:
    void open_data();
    void open();
};

void TestSoundDecoder::open_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("failure"); // SoundDecoder::Failure
    QTest::addColumn<qint64>("frames");

    using F = SoundDecoder::Failure;
    QTest::newRow("a sound") << "sound" << int(F::None) << qint64(800);
    QTest::newRow("a RIFF header and no sound") << "broken" << int(F::NotASound) << qint64(0);
    QTest::newRow("a text") << "text" << int(F::NotASound) << qint64(0);
    QTest::newRow("an empty file") << "empty" << int(F::NotASound) << qint64(0);
    // 200 bytes of samples are left, at 2 bytes a frame: opening still succeeds and 100 frames are
    // read.
    QTest::newRow("a sound cut short") << "short" << int(F::None) << qint64(100);
    QTest::newRow("a folder") << "folder" << int(F::NotAFile) << qint64(0);
    // A plain blocking open of a FIFO for reading waits for a writer, and there is none here, so
    // such an open would hang.
    QTest::newRow("a FIFO") << "fifo" << int(F::NotAFile) << qint64(0);
    QTest::newRow("no file") << "none" << int(F::Missing) << qint64(0);
}

void TestSoundDecoder::open()
{
    QFETCH(QString, kind);
    QFETCH(int, failure);
    QFETCH(qint64, frames);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sound.wav"));
    auto write = [&](const QByteArray &bytes) {
        // f is flushed and closed when the lambda returns, before the decoder opens the path.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    if (kind == u"sound")
        write(wave(800));
    else if (kind == u"short")
        write(wave(800).left(44 + 200)); // the header says 800 frames
    else if (kind == u"broken")
        write("RIFF....WAVEnot really a sound");
    else if (kind == u"text")
        write("just some words\n");
    else if (kind == u"empty")
        write({});
    else if (kind == u"folder")
        QVERIFY(QDir().mkdir(path));
    else if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    // Counted after the file is made, so that making it has no part in the comparison.
    const int descriptors = openDescriptors();
    badCloses = 0;
    {
        SoundDecoder::Failure why = SoundDecoder::Failure::None;
        // decoder is destroyed at the end of this block, so a close made by its destructor is
        // still seen by the two checks after it.
        const auto decoder = SoundDecoder::open(QFile::encodeName(path), &why);
        QCOMPARE(int(why), failure);
        QCOMPARE(decoder != nullptr, failure == int(SoundDecoder::Failure::None));
        if (decoder) {
            QCOMPARE(decoder->facts().channels, 1);
            QCOMPARE(decoder->facts().sampleRate, 8000);
            std::vector<float> samples(1000);
            qint64 read = 0;
            // With one channel, 64 frames need 64 floats. If each read is filled, 800 frames come
            // as 12 reads of 64 and one of 32; the 0 after them ends the loop.
            while (const qint64 got = decoder->read(samples.data(), 64))
                read += got;
            QCOMPARE(read, frames);
        }
    }
    QCOMPARE(badCloses.load(), 0);
    QCOMPARE(openDescriptors(), descriptors);
}

QTEST_GUILESS_MAIN(TestSoundDecoder)
#include "tst_sounddecoder.moc"
