/*
 * Switches starting at login on or off by putting a copy of the installed desktop entry into the
 * autostart folder or unlinking it there. enable() looks at what stands at autostartEntry(), and
 * to switch on it reads the file that installedEntry() finds and hands the bytes to replaceWith().
 * Besides the entry's name no state is kept, so each call goes by what the disk holds at that
 * moment.
 */
#include "platform/Autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Autostart::Autostart(const QString &entryName)
    : m_entryName(entryName)
{}

QString Autostart::autostartEntry() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/") + m_entryName;
}

QString Autostart::installedEntry() const
{
    const QString beside = QCoreApplication::applicationDirPath()
                           + QStringLiteral("/../share/applications/") + m_entryName;
    // The entry beside the program wins: a program in /opt/app/bin takes the one in
    // /opt/app/share/applications before any in the data folders. The canonical path has the ".."
    // resolved, as it is shown to the user.
    if (QFileInfo(beside).isFile())
        return QFileInfo(beside).canonicalFilePath();
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  QStringLiteral("applications/") + m_entryName);
}

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Writes |bytes| to a new file beside |path| and renames it to |path|: what
// stands at |path| is replaced itself, a symlink too, and nothing is ever
// written where a link leads. False, with |error|, when it could not be.
bool replaceWith(const QString &path, const QByteArray &bytes, QString &error)
{
    // The new file lies in the same folder as |path|, so the rename stays within one file system
    // and swaps the entry in one step.
    const QByteArray temporary = native(path + QStringLiteral(".new"));
    ::unlink(temporary.constData()); // left by a run that was killed
    const int fd =
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    bool written = fd >= 0;
    for (qsizetype done = 0; written && done < bytes.size();) {
        // One write may take only part of the bytes; |done| counts what has been taken and the
        // next round goes on from there.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += n;
    }
    // The data must reach the disk before the rename, or a crash could leave the entry's name on
    // an incomplete file.
    written = written && ::fsync(fd) == 0;
    if (written && ::rename(temporary.constData(), native(path).constData()) == 0) {
        ::close(fd);
        return true;
    }
    // Read before close() and unlink() below, which may change errno.
    error = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0) {
        ::close(fd);
        ::unlink(temporary.constData());
    }
    return false;
}

} // namespace

QString Autostart::enable(bool on, bool &ok) const
{
    const QString target = autostartEntry();
    const QFileInfo existing(target);
    // A link is the entry's own: it is removed or replaced itself, and
    // whatever it leads to stays as it is.
    const QString linkTo = existing.isSymLink() ? existing.symLinkTarget() : QString();
    const QString what =
        linkTo.isEmpty() ? target : QStringLiteral("the link %1 (to %2)").arg(target, linkTo);
    ok = false;
    if (!on) {
        // exists() follows a link and is false when its target is gone, so a dangling link is
        // asked for separately and still gets removed.
        if (!existing.exists() && !existing.isSymLink()) {
            ok = true;
            return QStringLiteral("Not started at login already: %1 does not exist.").arg(target);
        }
        if (::unlink(native(target).constData()) != 0)
            return QStringLiteral("Cannot remove %1: %2")
                .arg(what, QString::fromLocal8Bit(std::strerror(errno)));
        ok = true;
        return QStringLiteral("Removed %1: not started at login any more.").arg(what);
    }

    // A rename cannot put a file in a folder's place. A link to a folder passes, since the link
    // itself is replaced.
    if (existing.isDir() && linkTo.isEmpty())
        return QStringLiteral("Cannot write %1: a folder is in its place.").arg(target);
    const QString source = installedEntry();
    QFile in(source);
    if (source.isEmpty() || !in.open(QIODevice::ReadOnly))
        return QStringLiteral("No installed desktop entry %1 to copy; install the program first.")
            .arg(m_entryName);
    const QByteArray entry = in.readAll();

    QString error;
    // |error| stays empty when mkpath() fails, because replaceWith() is then not called; the
    // message is chosen by that.
    if (!QDir().mkpath(QFileInfo(target).path()) || !replaceWith(target, entry, error))
        return QStringLiteral("Cannot write %1: %2")
            .arg(target, error.isEmpty() ? QStringLiteral("cannot make its folder") : error);
    ok = true;
    if (!linkTo.isEmpty())
        return QStringLiteral("Replaced %1 with %2 (a copy of %3): started at login from now on; "
                              "%4 was not touched.")
            .arg(what, target, source, linkTo);
    return QStringLiteral("%1 %2 (a copy of %3): started at login from now on.")
        .arg(existing.exists() ? QStringLiteral("Replaced") : QStringLiteral("Created"), target,
             source);
}
