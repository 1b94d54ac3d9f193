#include "dialogs/SoundFileInfo.h"

#include <QFile>
#include <QtEndian>

namespace {

quint16 u16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 u32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

QString formatName(int tag)
{
    switch (tag) {
    case 1:
        return QStringLiteral("PCM");
    case 2:
        return QStringLiteral("MS ADPCM");
    case 3:
        return QStringLiteral("IEEE 浮動小数点");
    case 6:
        return QStringLiteral("A-law");
    case 7:
        return QStringLiteral("μ-law");
    case 0x11:
        return QStringLiteral("IMA ADPCM");
    case 0x55:
        return QStringLiteral("MP3");
    default:
        return QStringLiteral("形式 0x%1").arg(tag, 4, 16, QLatin1Char('0'));
    }
}

} // namespace

SoundFileInfo SoundFileInfo::read(const QString &path)
{
    SoundFileInfo info;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return info;
    char head[12];
    if (file.read(head, 12) != 12 || qstrncmp(head, "RIFF", 4) != 0
        || qstrncmp(head + 8, "WAVE", 4) != 0)
        return info;

    bool haveFormat = false;
    quint32 byteRate = 0;
    qint64 dataSize = -1;
    char chunk[8];
    while (file.read(chunk, 8) == 8) {
        const quint32 size = u32(chunk + 4);
        const qint64 body = file.pos();
        if (qstrncmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            char fmt[40] = {};
            const qint64 got = file.read(fmt, qMin<qint64>(size, sizeof fmt));
            if (got < 16)
                return info;
            info.formatTag = u16(fmt);
            info.channels = u16(fmt + 2);
            info.sampleRate = int(u32(fmt + 4));
            byteRate = u32(fmt + 8);
            info.bitsPerSample = u16(fmt + 14);
            // WAVE_FORMAT_EXTENSIBLE: the real format opens the sub-format.
            if (info.formatTag == 0xFFFE && got >= 26)
                info.formatTag = u16(fmt + 24);
            haveFormat = true;
        } else if (qstrncmp(chunk, "data", 4) == 0) {
            // A file cut short holds less than its header promises.
            dataSize = qMin<qint64>(size, file.size() - body);
            break;
        }
        // Chunks are padded to an even length.
        if (!file.seek(body + size + (size & 1)))
            break;
    }
    if (!haveFormat)
        return info;
    info.valid = true;
    if (dataSize >= 0 && byteRate > 0)
        info.durationMs = dataSize * 1000 / byteRate;
    return info;
}

QString SoundFileInfo::formatText() const
{
    if (!valid)
        return QStringLiteral("不明な形式");
    QString text = formatName(formatTag);
    if (bitsPerSample > 0)
        text += QStringLiteral(" %1 ビット").arg(bitsPerSample);
    text += QStringLiteral(" %1 Hz").arg(sampleRate);
    if (channels == 1)
        text += QStringLiteral(" モノラル");
    else if (channels == 2)
        text += QStringLiteral(" ステレオ");
    else
        text += QStringLiteral(" %1 チャンネル").arg(channels);
    return text;
}

QString SoundFileInfo::durationText() const
{
    if (durationMs < 0)
        return QStringLiteral("不明");
    return QStringLiteral("%1 秒").arg(durationMs / 1000.0, 0, 'f', 2);
}
