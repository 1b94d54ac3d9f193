// What reading and changing the settings store costs, for stores of 64 KB,
// 256 KB and 1 MiB (the largest that is read at all) in several shapes: the
// clock's keys among many hand-written lines, and the shapes that are hard
// on a reader (thousands of sections, thousands of keys in the clock's own
// section, the clock's section over and over, one long line). Prints the
// median and the slowest of each operation.
//
//   velmora-store-bench [--rounds N] [--max-size BYTES]     (N = 31)
//
// The goal on an optimised build: any read within 20 ms, any change within
// 30 ms besides its fsync.

#include "settings/RegularFile.h"
#include "settings/SettingKey.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

const QByteArray ClockKeys = "[Zantor]\nWinpos=0\nSetPosition=1\n"
                             "SetPositionTop=1500\nSetPositionLeft=3000\nKivEnabled=1\n"
                             "KivInterval=200\nSize=0\nSoundMode=2\nWaveFile=~/chimes/a;b.wav\n";

// |line(i)| repeated after |head| until the store is |size| bytes long.
QByteArray filled(const QByteArray &head, qint64 size, const std::function<QByteArray(int)> &line)
{
    QByteArray bytes = head;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += line(i);
    bytes.truncate(size - 1);
    bytes += '\n';
    return bytes;
}

struct Shape {
    const char *name;
    std::function<QByteArray(qint64)> make;
};

const std::vector<Shape> &shapes()
{
    static const std::vector<Shape> all{
        {"by hand",
         [](qint64 size) -> QByteArray {
             return filled("; written by hand\n" + ClockKeys + "\n[Mine]\n", size,
                           [](int i) -> QByteArray {
                               return "k" + QByteArray::number(i) + "=a, b ; no comment\n";
                           });
         }},
        {"sections",
         [](qint64 size) -> QByteArray {
             return filled("[Zantor]\nWinpos=0\n", size, [](int i) -> QByteArray {
                 return "[S" + QByteArray::number(i) + "]\n";
             });
         }},
        {"keys",
         [](qint64 size) -> QByteArray {
             return filled(ClockKeys, size, [](int i) -> QByteArray {
                 return "K" + QByteArray::number(i) + "=1\n";
             });
         }},
        {"Zantor again",
         [](qint64 size) -> QByteArray {
             return filled(ClockKeys, size, [](int i) -> QByteArray {
                 return "[Zantor]\nWinpos=" + QByteArray::number(i % 2) + "\n";
             });
         }},
        {"same key",
         [](qint64 size) -> QByteArray {
             return filled(ClockKeys, size, [](int i) -> QByteArray {
                 return "Size=" + QByteArray::number(i % 2) + "\n";
             });
         }},
        {"comments",
         [](qint64 size) -> QByteArray {
             return filled(ClockKeys, size, [](int) -> QByteArray { return QByteArray(";\n"); });
         }},
        {"one line",
         [](qint64 size) -> QByteArray {
             return filled(ClockKeys + "WaveFile=", size,
                           [](int) -> QByteArray { return QByteArray("x"); });
         }},
    };
    return all;
}

struct Figures {
    double median = 0;
    double slowest = 0;
};

// What any change of a store of |bytes| costs at the least: writing it
// anew, syncing it and renaming it into place.
void writeAndSync(const QString &folder, const QByteArray &bytes)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/floor.tmp"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::fsync(fd);
    ::close(fd);
    if (written)
        ::rename(path.constData(),
                 QFile::encodeName(folder + QStringLiteral("/floor")).constData());
}

Figures measure(int rounds, const std::function<void()> &operation)
{
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        operation();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int rounds = 31;
    qint64 maxSize = RegularFile::MaxBytes;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--rounds"));
        at > 0 && at + 1 < args.size())
        rounds = std::max(1, args.at(at + 1).toInt());
    if (const qsizetype at = args.indexOf(QStringLiteral("--max-size"));
        at > 0 && at + 1 < args.size())
        maxSize = args.at(at + 1).toLongLong();

    QTextStream out(stdout);
    out << "Settings store, " << rounds << " rounds each; median / slowest, ms\n";
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
               .arg(QStringLiteral("shape"), -13)
               .arg(QStringLiteral("store"), -8)
               .arg(QStringLiteral("read a key"), 18)
               .arg(QStringLiteral("check at start"), 18)
               .arg(QStringLiteral("change a key"), 18)
               .arg(QStringLiteral("change two keys"), 18)
               .arg(QStringLiteral("write+fsync alone"), 18);
    const std::vector<std::pair<const char *, qint64>> sizes{
        {"64 KB", 64 * 1024}, {"256 KB", 256 * 1024}, {"1 MiB", RegularFile::MaxBytes - 64}};
    double slowestRead = 0;
    double slowestChange = 0;
    for (const Shape &shape : shapes()) {
        for (const auto &[name, size] : sizes) {
            if (size > maxSize)
                continue;
            QTemporaryDir dir;
            const QByteArray bytes = shape.make(size);
            {
                QFile f(dir.filePath(QStringLiteral("Hoskel.conf")));
                if (!f.open(QIODevice::WriteOnly))
                    return 1;
                f.write(bytes);
            }
            SettingsStore store(dir.path());
            qint64 n = 0;
            const Figures read = measure(rounds, [&] { store.read(Keys::Winpos); });
            const Figures check = measure(rounds, [&] { store.check(); });
            // Changes that keep the size (after the first), so that the store
            // stays within 1 MiB.
            const Figures write =
                measure(rounds, [&] { store.writeNumber(Keys::Winpos, ++n % 2); });
            const Figures pair = measure(rounds, [&] {
                ++n;
                store.writeTogether(
                    {{Keys::Winpos, QString::number(n % 2)}, {Keys::Size, QString::number(n % 2)}});
            });
            const Figures floor = measure(rounds, [&] { writeAndSync(dir.path(), bytes); });
            slowestRead = std::max({slowestRead, read.slowest, check.slowest});
            // Beyond what writing and syncing the file takes anyway.
            slowestChange =
                std::max({slowestChange, write.median - floor.median, pair.median - floor.median});
            auto cell = [](const Figures &f) {
                return QStringLiteral("%1 / %2").arg(f.median, 0, 'f', 2).arg(f.slowest, 0, 'f', 2);
            };
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                       .arg(QString::fromLatin1(shape.name), -13)
                       .arg(QString::fromLatin1(name), -8)
                       .arg(cell(read), 18)
                       .arg(cell(check), 18)
                       .arg(cell(write), 18)
                       .arg(cell(pair), 18)
                       .arg(cell(floor), 18)
                << Qt::flush;
        }
    }
    out << "A change includes writing the new file, syncing it to disk and renaming it.\n";
    out << QStringLiteral("Slowest read %1 ms (goal 20 ms); a change takes at most %2 ms "
                          "more than writing and syncing the file alone (medians; goal 30 ms)\n")
               .arg(slowestRead, 0, 'f', 2)
               .arg(slowestChange, 0, 'f', 2);
    return 0;
}
