#pragma once

#include <QString>

// What the header of a sound file tells: enough for the file dialog's
// preview. Only RIFF WAVE files are understood; for anything else |valid|
// stays false.
struct SoundFileInfo {
    bool valid = false;
    int formatTag = 0; // 1 PCM, 3 floating point, ...
    int channels = 0;
    int sampleRate = 0;     // per second
    int bitsPerSample = 0;  // 0 where the format has none
    qint64 durationMs = -1; // -1 where the header does not say

    static SoundFileInfo read(const QString &path);

    // "PCM 16 ビット 44100 Hz ステレオ", or "不明な形式".
    QString formatText() const;
    // "1.50 秒", or "不明".
    QString durationText() const;
};
