#pragma once

#include <QString>

// What the sound layer's decoder sees of a sound file: enough for the file
// dialog's preview. |valid| is false for a file that cannot be played, and
// |problem| then says why.
struct SoundFileInfo {
    bool valid = false;
    // false where the path names no file at all: nothing there, a folder,
    // a FIFO, a device.
    bool isFile = true;
    QString problem;  // "音声ファイルとして読めないため再生できません", ...
    QString encoding; // "PCM 16 ビット", "IEEE 浮動小数点 32 ビット", ...
    int channels = 0;
    int sampleRate = 0;     // per second
    qint64 durationMs = -1; // -1 where the file cannot be played

    static SoundFileInfo read(const QString &path);

    // "PCM 16 ビット 44100 Hz ステレオ", or the problem.
    QString formatText() const;
    // "1.50 秒", or "不明".
    QString durationText() const;
};
