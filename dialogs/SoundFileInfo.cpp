/*
 * Opens a sound file through the decoder, keeps either its facts or the reason it cannot be
 * played, and formats them for the preview; SoundFileReader calls read() on a thread of its own
 * for each file.
 */
#include "dialogs/SoundFileInfo.h"

#include "platform/SoundDecoder.h"

#include <QFile>

namespace {

QString problemText(SoundDecoder::Failure failure)
{
    switch (failure) {
    case SoundDecoder::Failure::Missing:
        return QStringLiteral("ファイルが見つからないため再生できません");
    case SoundDecoder::Failure::NotAFile:
        return QStringLiteral("通常のファイルではないため再生できません");
    case SoundDecoder::Failure::Unreadable:
        return QStringLiteral("ファイルを読み込めないため再生できません");
    case SoundDecoder::Failure::None:
    case SoundDecoder::Failure::NotASound:
        break;
    }
    return QStringLiteral("音声ファイルとして読めないため再生できません");
}

} // namespace

SoundFileInfo SoundFileInfo::read(const QString &path)
{
    SoundFileInfo info;
    // Starts at None, which problemText() gives the same text as NotASound, so a failed open that
    // sets no reason still reports one.
    SoundDecoder::Failure failure = SoundDecoder::Failure::None;
    const auto decoder = SoundDecoder::open(QFile::encodeName(path), &failure);
    if (!decoder) {
        // Unreadable and NotASound still name a file, so isFile stays true for them.
        info.isFile =
            failure != SoundDecoder::Failure::Missing && failure != SoundDecoder::Failure::NotAFile;
        info.problem = problemText(failure);
        return info;
    }
    const SoundDecoder::Facts &facts = decoder->facts();
    info.valid = true;
    info.encoding = facts.encoding;
    info.channels = facts.channels;
    info.sampleRate = facts.sampleRate;
    // Multiplied before dividing so that part seconds survive: 66150 frames at 44100 Hz give 1500
    // ms, not 1000.
    info.durationMs = facts.frames * 1000 / facts.sampleRate;
    return info;
}

QString SoundFileInfo::formatText() const
{
    if (!valid)
        return problem;
    QString text = encoding + QStringLiteral(" %1 Hz").arg(sampleRate);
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
