#pragma once

#include "settings/StoreProblem.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The settings file on disk: read only when it is a regular file of a sane
// size, replaced as a whole, and copied aside when it is damaged.
//
// A symlink at the file's place is followed only where the kernel's rule
// for links in shared folders would let it be followed: every link on the
// way belongs to the user running the program or to the owner of the file
// it leads to. A link someone else planted is never read or written
// through, so root cannot be led to write over a file of the system's or of
// another user.
namespace RegularFile {

// Larger than this, a file is no settings file of ours; it is not read.
inline constexpr qint64 MaxBytes = 1024 * 1024;

struct Contents {
    enum class Outcome {
        Ok,
        Missing,    // no such file (or its folder is missing)
        TooLarge,   // a regular file larger than MaxBytes, not read
        NotRegular, // a FIFO, a device, a socket or a folder: never opened for long
        Untrusted,  // a symlink of another user's that may not be followed
        Unreadable, // no permission, or an error while reading
    };
    Outcome outcome = Outcome::Missing;
    QByteArray bytes;
    // The file read (Ok, TooLarge): its permission bits and owner.
    unsigned mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    StoreProblem problem; // what is wrong, when not Ok or Missing
};

// Opens |path| without blocking (a FIFO cannot hold us up), looks at what it
// is and reads it whole only when it is a regular file of at most MaxBytes.
Contents read(const QString &path);

// Makes |bytes| the contents of |path|: written to a temporary file beside
// it, synced, and renamed over it, so a reader sees the old file or the new
// one and a process killed meanwhile leaves the old one. A symlink is
// written through to its target. |before| is what read() found there: a
// file it read (Ok) must still be there and may be written; the new file
// gets the mode and owner of a file it found (Ok, TooLarge), or for a new
// store (Missing) what the user's umask gives. A file read that has gone
// meanwhile fails with ENOENT when |goneFails|, and else is written anew.
// False, with |problem| and |error| (an errno value) set, when it could not
// be written.
bool replace(const QString &path, const QByteArray &bytes, const Contents &before, bool goneFails,
             StoreProblem *problem, int *error);

// Copies |path| as it is to a new file beside it named
// <path>.damaged-<date>-<time> (-2, -3, ... when taken), with the mode of
// |path| from the moment it exists. An earlier copy with the same contents
// is used again instead. The copy of whatever size is made in pieces. Empty
// when no whole copy could be made.
QString keepCopy(const QString &path);

// Renames the file |path| leads to to a new name beside it, chosen as
// keepCopy() chooses one: a file too large to copy is moved aside whole.
// Empty, with |error| set, when it could not be moved.
QString moveAside(const QString &path, int *error);

} // namespace RegularFile
