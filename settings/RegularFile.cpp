#include "settings/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr qint64 Chunk = 64 * 1024;

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f)
        : fd(f)
    {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
};

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

StoreProblem::FileType typeOf(mode_t mode)
{
    using Type = StoreProblem::FileType;
    if (S_ISFIFO(mode))
        return Type::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Type::Device;
    if (S_ISSOCK(mode))
        return Type::Socket;
    if (S_ISDIR(mode))
        return Type::Folder;
    return Type::Other;
}

StoreProblem notRegular(const QString &path, mode_t mode)
{
    StoreProblem problem;
    problem.kind = StoreProblem::Kind::NotRegular;
    problem.path = path;
    problem.fileType = typeOf(mode);
    return problem;
}

StoreProblem failed(StoreProblem::Kind kind, const QString &path, int error)
{
    StoreProblem problem;
    problem.kind = kind;
    problem.path = path;
    problem.error = error;
    return problem;
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

qint64 readSome(int fd, char *data, qint64 size)
{
    for (;;) {
        const ssize_t n = ::read(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

// Reads up to |size| bytes, fewer only at the end of the file.
qint64 readFull(int fd, char *data, qint64 size)
{
    qint64 got = 0;
    while (got < size) {
        const qint64 n = readSome(fd, data + got, size - got);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// The file a path finally names, following symlinks (also a dangling one:
// writing through it creates its target), and whether it may be followed:
// each link on the way belongs to the user running the program, or to the
// owner of the file at the end. A dangling link must be the user's own.
struct Resolved {
    QString file;
    bool trusted = true;
    QString link;        // the first link that may not be followed
    uid_t linkOwner = 0; // and its owner
};

Resolved resolve(const QString &path)
{
    struct Link {
        QString path;
        uid_t owner;
    };
    std::vector<Link> links;
    Resolved resolved;
    resolved.file = path;
    struct stat st {};
    for (int hops = 0; hops < 40; ++hops) {
        if (::lstat(native(resolved.file).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        links.push_back({resolved.file, st.st_uid});
        char link[4096];
        const ssize_t n = ::readlink(native(resolved.file).constData(), link, sizeof link - 1);
        if (n <= 0)
            break;
        const QString next = QFile::decodeName(QByteArray(link, n));
        resolved.file =
            QDir::isAbsolutePath(next)
                ? next
                : QDir::cleanPath(QFileInfo(resolved.file).absolutePath() + u'/' + next);
    }
    if (links.empty())
        return resolved;
    const bool atAFile = ::lstat(native(resolved.file).constData(), &st) == 0;
    const uid_t me = ::geteuid();
    for (const Link &link : links) {
        if (link.owner == me || (atAFile && link.owner == st.st_uid))
            continue;
        resolved.trusted = false;
        resolved.link = link.path;
        resolved.linkOwner = link.owner;
        break;
    }
    return resolved;
}

StoreProblem untrusted(const Resolved &resolved)
{
    StoreProblem problem;
    problem.kind = StoreProblem::Kind::UntrustedLink;
    problem.path = resolved.link;
    problem.owner = resolved.linkOwner;
    problem.target = resolved.file;
    return problem;
}

// Opens the file |path| leads to for reading without blocking; the
// descriptor of a regular file, or -1 with |contents| saying why not.
int openRegular(const QString &path, RegularFile::Contents &contents, struct stat &st)
{
    using Outcome = RegularFile::Contents::Outcome;
    const Resolved resolved = resolve(path);
    if (!resolved.trusted) {
        contents.outcome = Outcome::Untrusted;
        contents.problem = untrusted(resolved);
        return -1;
    }
    // No link is followed past the ones looked at.
    const int fd = ::open(native(resolved.file).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        struct stat what {};
        if (error == ENOENT || error == ENOTDIR) {
            contents.outcome = Outcome::Missing;
        } else if (::lstat(native(resolved.file).constData(), &what) == 0
                   && !S_ISREG(what.st_mode)) {
            contents.outcome = Outcome::NotRegular; // a socket cannot be opened at all
            contents.problem = notRegular(resolved.file, what.st_mode);
        } else {
            contents.outcome = Outcome::Unreadable;
            contents.problem = failed(StoreProblem::Kind::Unreadable, resolved.file, error);
        }
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        contents.outcome = Outcome::NotRegular;
        contents.problem = notRegular(resolved.file, st.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
}

// A name beside |path| for a file that keeps it as it was:
// <path>.damaged-<date>-<time>, then -2, -3, ... when taken; |take| tries
// one and says whether the name was taken (EEXIST) rather than used or
// failed.
template <typename Take> QString besideName(const QString &path, Take take)
{
    const QString base = path + QStringLiteral(".damaged-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base : base + u'-' + QString::number(n);
        if (!take(name))
            return name;
    }
}

bool sameContents(int fd, qint64 size, const QString &other)
{
    const Fd copy(::open(native(other).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (copy.fd < 0 || ::fstat(copy.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size)
        return false;
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    QByteArray a(Chunk, Qt::Uninitialized);
    QByteArray b(Chunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = readFull(fd, a.data(), Chunk);
        const qint64 m = readFull(copy.fd, b.data(), Chunk);
        if (n < 0 || n != m || std::memcmp(a.constData(), b.constData(), size_t(n)) != 0)
            return false;
        if (n < Chunk)
            return true;
    }
}

} // namespace

namespace RegularFile {

Contents read(const QString &path)
{
    Contents contents;
    struct stat st {};
    const Fd fd(openRegular(path, contents, st));
    if (fd.fd < 0)
        return contents;
    contents.mode = st.st_mode & 07777;
    contents.owner = st.st_uid;
    contents.group = st.st_gid;
    if (st.st_size > MaxBytes) {
        contents.outcome = Contents::Outcome::TooLarge;
        contents.problem.kind = StoreProblem::Kind::TooLarge;
        contents.problem.path = path;
        contents.problem.size = qint64(st.st_size);
        return contents;
    }
    // One byte more than allowed tells a file that grew while we read.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qint64 got = readFull(fd.fd, bytes.data(), bytes.size());
    while (got == bytes.size() && bytes.size() <= MaxBytes) {
        bytes.resize(qMin<qint64>(bytes.size() * 2, MaxBytes + 1));
        const qint64 more = readFull(fd.fd, bytes.data() + got, bytes.size() - got);
        got = more < 0 ? -1 : got + more;
    }
    if (got < 0) {
        contents.outcome = Contents::Outcome::Unreadable;
        contents.problem = failed(StoreProblem::Kind::Unreadable, path, errno);
        return contents;
    }
    if (got > MaxBytes) {
        contents.outcome = Contents::Outcome::TooLarge;
        contents.problem.kind = StoreProblem::Kind::TooLarge; // it grew while read
        contents.problem.path = path;
        return contents;
    }
    bytes.truncate(got);
    contents.bytes = std::move(bytes);
    contents.outcome = Contents::Outcome::Ok;
    return contents;
}

bool replace(const QString &path, const QByteArray &bytes, const Contents &before, bool goneFails,
             StoreProblem *problem, int *error)
{
    const Resolved resolved = resolve(path);
    const QString file = resolved.file;
    const QString temporary = file + QStringLiteral(".tmp");
    auto fail = [&](int code) {
        *error = code;
        *problem = failed(StoreProblem::Kind::Unwritable, file, code);
        ::unlink(native(temporary).constData());
        return false;
    };
    if (!resolved.trusted) {
        *error = EPERM;
        *problem = untrusted(resolved);
        return false;
    }
    const bool keep =
        before.outcome == Contents::Outcome::Ok || before.outcome == Contents::Outcome::TooLarge;
    // A file the user made read-only stays as it is, though the folder
    // would let us replace it; one that has gone meanwhile is no file to
    // replace.
    if (before.outcome == Contents::Outcome::Ok && ::euidaccess(native(file).constData(), W_OK) != 0
        && (errno != ENOENT || goneFails))
        return fail(errno);
    // A temporary file left by a process killed while writing.
    ::unlink(native(temporary).constData());
    const Fd fd(::open(native(temporary).constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                       keep ? (before.mode & 0777) : 0666));
    if (fd.fd < 0)
        return fail(errno);
    // The file keeps its owner: root writing a user's file leaves it the
    // user's.
    struct stat st {};
    if (keep && ::fstat(fd.fd, &st) == 0 && (st.st_uid != before.owner || st.st_gid != before.group)
        && ::fchown(fd.fd, before.owner, before.group) != 0) {
        *error = errno;
        *problem = failed(StoreProblem::Kind::OwnerWouldChange, file, *error);
        problem->owner = before.owner;
        problem->group = before.group;
        ::unlink(native(temporary).constData());
        return false;
    }
    if (keep && ::fchmod(fd.fd, before.mode) != 0)
        return fail(errno);
    if (!writeAll(fd.fd, bytes.constData(), bytes.size()) || ::fsync(fd.fd) != 0)
        return fail(errno);
    if (::rename(native(temporary).constData(), native(file).constData()) != 0)
        return fail(errno);
    return true;
}

QString keepCopy(const QString &path)
{
    Contents contents;
    struct stat st {};
    const Fd source(openRegular(path, contents, st));
    if (source.fd < 0)
        return {};

    const QFileInfo info(path);
    const QString prefix = info.fileName() + QStringLiteral(".damaged");
    const QDir folder = info.absoluteDir();
    for (const QString &name :
         folder.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden, QDir::Name)) {
        if (sameContents(source.fd, st.st_size, folder.filePath(name)))
            return folder.filePath(name);
    }

    const unsigned mode = st.st_mode & 07777;
    bool made = false;
    const QString name = besideName(folder.filePath(info.fileName()), [&](const QString &n) {
        // Created with no more rights than the original has, then given
        // exactly its mode (and owner, for root) before anything is
        // written into it.
        const Fd copy(::open(native(n).constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode & 0777));
        if (copy.fd < 0)
            return errno == EEXIST;
        if (::geteuid() == 0 && ::fchown(copy.fd, st.st_uid, st.st_gid) != 0) {
            ::unlink(native(n).constData());
            return false;
        }
        bool whole = ::fchmod(copy.fd, mode) == 0 && ::lseek(source.fd, 0, SEEK_SET) == 0;
        QByteArray buffer(Chunk, Qt::Uninitialized);
        while (whole) {
            const qint64 got = readFull(source.fd, buffer.data(), Chunk);
            whole = got >= 0 && writeAll(copy.fd, buffer.constData(), got);
            if (got < Chunk)
                break;
        }
        whole = whole && ::fsync(copy.fd) == 0;
        if (!whole)
            ::unlink(native(n).constData()); // a copy that is not whole is no copy
        made = whole;
        return false;
    });
    return made ? name : QString();
}

QString moveAside(const QString &path, int *error)
{
    const Resolved resolved = resolve(path);
    if (!resolved.trusted) {
        *error = EPERM;
        return {};
    }
    const QByteArray from = native(resolved.file);
    bool moved = false;
    *error = 0;
    // Beside the store's own name, where the user looks for it.
    const QString name = besideName(QFileInfo(path).absoluteFilePath(), [&](const QString &n) {
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, native(n).constData(),
                        RENAME_NOREPLACE)
            == 0) {
            moved = true;
            return false;
        }
        if (errno == EEXIST)
            return true;
        *error = errno;
        return false;
    });
    return moved ? name : QString();
}

} // namespace RegularFile
