#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The settings file on disk: read only when it is a regular file of a sane
// size, replaced as a whole, and copied aside when it is damaged.
namespace RegularFile {

// Larger than this, a file is no settings file of ours; it is not read.
inline constexpr qint64 MaxBytes = 1024 * 1024;

struct Contents {
    enum class Outcome {
        Ok,
        Missing,    // no such file (or its folder is missing)
        TooLarge,   // a regular file larger than MaxBytes, not read
        NotRegular, // a FIFO, a device, a socket or a folder: never opened for long
        Unreadable, // no permission, or an error while reading
    };
    Outcome outcome = Outcome::Missing;
    QByteArray bytes;
    unsigned mode = 0; // permission bits of the file read
    QString problem;   // what is wrong, for the user, when not Ok or Missing
};

// Opens |path| without blocking (a FIFO cannot hold us up), looks at what it
// is and reads it whole only when it is a regular file of at most MaxBytes.
Contents read(const QString &path);

// Makes |bytes| the contents of |path|: written to a temporary file beside
// it, synced, and renamed over it, so a reader sees the old file or the new
// one and a process killed meanwhile leaves the old one. An existing file
// that may not be written is not replaced either. A symlink is
// written through to its target. The new file gets |mode|, or, for a new
// store (no |mode|), what the user's umask gives. False, with |problem| set,
// when it could not be written.
bool replace(const QString &path, const QByteArray &bytes, std::optional<unsigned> mode,
             QString *problem);

// Copies |path| as it is to a new file beside it named
// <path>.damaged-<date>-<time> (-2, -3, ... when taken), with the mode of
// |path| from the moment it exists. An earlier copy with the same contents
// is used again instead. The copy of whatever size is made in pieces. Empty
// when no whole copy could be made.
QString keepCopy(const QString &path);

// What |error| (an errno value) means, in words for the user.
QString reason(int error);

// The temporary file replace() writes beside |path|'s target; one left by a
// process killed while writing is removed by the next replace().
QString temporaryName(const QString &path);

} // namespace RegularFile
