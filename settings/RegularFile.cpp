#include "settings/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("名前付きパイプ");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("デバイス");
    if (S_ISSOCK(mode))
        return QStringLiteral("ソケット");
    if (S_ISDIR(mode))
        return QStringLiteral("フォルダー");
    return QStringLiteral("通常のファイル以外");
}

QString notRegular(mode_t mode)
{
    return QStringLiteral("通常のファイルではありません（%1）").arg(kindOf(mode));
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
// writing through it creates its target).
QString target(const QString &path)
{
    QString current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(native(current).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        char link[4096];
        const ssize_t n = ::readlink(native(current).constData(), link, sizeof link - 1);
        if (n <= 0)
            return current;
        const QString next = QFile::decodeName(QByteArray(link, n));
        current = QDir::isAbsolutePath(next)
                      ? next
                      : QDir::cleanPath(QFileInfo(current).absolutePath() + u'/' + next);
    }
    return current;
}

// Opens |path| for reading without blocking; the descriptor of a regular
// file, or -1 with |contents| saying why not.
int openRegular(const QString &path, RegularFile::Contents &contents, struct stat &st)
{
    using Outcome = RegularFile::Contents::Outcome;
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat what {};
        if (error == ENOENT || error == ENOTDIR) {
            contents.outcome = Outcome::Missing;
        } else if (::stat(native(path).constData(), &what) == 0 && !S_ISREG(what.st_mode)) {
            contents.outcome = Outcome::NotRegular; // a socket cannot be opened at all
            contents.problem = notRegular(what.st_mode);
        } else {
            contents.outcome = Outcome::Unreadable;
            contents.problem =
                QStringLiteral("読み取れません（%1）").arg(RegularFile::reason(error));
        }
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        contents.outcome = Outcome::NotRegular;
        contents.problem = notRegular(st.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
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

QString reason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("権限がありません");
    case EROFS:
        return QStringLiteral("読み取り専用のファイルシステムです");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクがいっぱいです");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

Contents read(const QString &path)
{
    Contents contents;
    struct stat st {};
    const Fd fd(openRegular(path, contents, st));
    if (fd.fd < 0)
        return contents;
    contents.mode = st.st_mode & 07777;
    if (st.st_size > MaxBytes) {
        contents.outcome = Contents::Outcome::TooLarge;
        contents.problem = QStringLiteral("大きすぎます（%1 バイト。設定ファイルは 1 MiB まで）")
                               .arg(qint64(st.st_size));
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
        contents.problem = QStringLiteral("読み取れません（%1）").arg(reason(errno));
        return contents;
    }
    if (got > MaxBytes) {
        contents.outcome = Contents::Outcome::TooLarge;
        contents.problem = QStringLiteral("大きすぎます（設定ファイルは 1 MiB まで）");
        return contents;
    }
    bytes.truncate(got);
    contents.bytes = std::move(bytes);
    contents.outcome = Contents::Outcome::Ok;
    return contents;
}

QString temporaryName(const QString &path)
{
    return target(path) + QStringLiteral(".tmp");
}

bool replace(const QString &path, const QByteArray &bytes, std::optional<unsigned> mode,
             QString *problem)
{
    const QString file = target(path);
    const QString temporary = temporaryName(path);
    auto fail = [&](int error) {
        *problem = QStringLiteral("書き込めません（%1）").arg(reason(error));
        ::unlink(native(temporary).constData());
        return false;
    };
    // A file the user made read-only stays as it is, though the folder
    // would let us replace it.
    if (mode && ::euidaccess(native(file).constData(), W_OK) != 0)
        return fail(errno);
    // A temporary file left by a process killed while writing.
    ::unlink(native(temporary).constData());
    const Fd fd(::open(native(temporary).constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                       mode ? (*mode & 0777) : 0666));
    if (fd.fd < 0)
        return fail(errno);
    if (mode && ::fchmod(fd.fd, *mode) != 0)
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

    const QString base = folder.filePath(
        prefix + u'-' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const unsigned mode = st.st_mode & 07777;
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base : base + u'-' + QString::number(n);
        // Created with no more rights than the original has, then given
        // exactly its mode before anything is written into it.
        const Fd copy(::open(native(name).constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode & 0777));
        if (copy.fd < 0 && errno == EEXIST)
            continue;
        if (copy.fd < 0)
            return {};
        bool whole = ::fchmod(copy.fd, mode) == 0 && ::lseek(source.fd, 0, SEEK_SET) == 0;
        QByteArray buffer(Chunk, Qt::Uninitialized);
        while (whole) {
            const qint64 got = readFull(source.fd, buffer.data(), Chunk);
            whole = got >= 0 && writeAll(copy.fd, buffer.constData(), got);
            if (got < Chunk)
                break;
        }
        whole = whole && ::fsync(copy.fd) == 0;
        if (!whole) {
            ::unlink(native(name).constData()); // a copy that is not whole is no copy
            return {};
        }
        return name;
    }
}

} // namespace RegularFile
