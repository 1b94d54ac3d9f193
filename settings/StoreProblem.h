#pragma once

#include <QString>
#include <QtGlobal>

// What went wrong with the store, as facts: the kind of trouble and the
// paths and numbers that belong to it. The words for the user are made by
// the programs (see platform/StoreProblemText.h).
struct StoreProblem {
    enum class Kind {
        None,
        NotRegular,       // |path| is no regular file but a |fileType|
        UntrustedLink,    // |path| is another user's link (|owner|) to |target|
        Unreadable,       // reading failed with |error|
        TooLarge,         // larger than 1 MiB: |size| bytes, or -1 when it grew while read
        Unwritable,       // writing failed with |error|
        OwnerWouldChange, // the new file could not get the owner |owner| and group |group|
        NotSettings,      // not one line of it reads as a setting: never written over
        Damaged,          // some lines do not read as settings
        LockTimeout,      // another program kept the lock longer than |seconds|
        LockUnopenable,   // the lock file |path| could not be opened: |error|
        ChangeTooLarge,   // the change would make the file |size| bytes, over |limit|
        CannotMoveAside,  // a file too large could not be moved aside: |error|
        CannotKeepCopy,   // no copy of a damaged file could be kept
    };
    enum class FileType { Fifo, Device, Socket, Folder, Other };

    Kind kind = Kind::None;
    FileType fileType = FileType::Other;
    QString path;
    QString target;
    int error = 0; // an errno value
    qint64 size = -1;
    qint64 limit = 0;
    int seconds = 0;
    uint owner = 0;
    uint group = 0;

    bool isNone() const { return kind == Kind::None; }
};
