// What reading and changing the settings store costs, for stores of 1 KB,
// 100 KB and 1 MiB (the largest that is read at all), filled the way a
// person might: the clock's keys among many hand-written lines. Prints the
// median and the slowest of each operation.
//
//   velmora-store-bench [--rounds N]      (N = 31)

#include "settings/RegularFile.h"
#include "settings/SettingKey.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

QByteArray storeOf(qint64 size)
{
    QByteArray bytes =
        "; written by hand\n[Zantor]\nWinpos=0\nSetPosition=1\n"
        "SetPositionTop=1500\nSetPositionLeft=3000\nKivEnabled=1\n"
        "KivInterval=200\nSize=0\nSoundMode=2\nWaveFile=~/chimes/a;b.wav\n\n[Mine]\n";
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "k" + QByteArray::number(i) + "=a, b ; not a comment\n";
    bytes.truncate(size - 1);
    bytes += '\n';
    return bytes;
}

struct Figures {
    double median = 0;
    double slowest = 0;
};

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
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--rounds"));
        at > 0 && at + 1 < args.size())
        rounds = std::max(1, args.at(at + 1).toInt());

    QTextStream out(stdout);
    out << "Settings store, " << rounds << " rounds each; median / slowest, ms\n";
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(QStringLiteral("store"), -10)
               .arg(QStringLiteral("read a key"), 20)
               .arg(QStringLiteral("check at start"), 20)
               .arg(QStringLiteral("change a key"), 20)
               .arg(QStringLiteral("change two keys"), 20);
    const std::vector<std::pair<const char *, qint64>> sizes{
        {"1 KB", 1024}, {"100 KB", 100 * 1024}, {"1 MiB", RegularFile::MaxBytes}};
    for (const auto &[name, size] : sizes) {
        QTemporaryDir dir;
        {
            QFile f(dir.filePath(QStringLiteral("Hoskel.conf")));
            if (!f.open(QIODevice::WriteOnly))
                return 1;
            f.write(storeOf(size));
        }
        SettingsStore store(dir.path());
        qint64 n = 0;
        const Figures read = measure(rounds, [&] { store.read(Keys::WaveFile); });
        const Figures check = measure(rounds, [&] { store.check(); });
        const Figures write =
            measure(rounds, [&] { store.writeNumber(Keys::SetPositionTop, ++n); });
        const Figures pair = measure(rounds, [&] {
            ++n;
            store.writeTogether({{Keys::SetPositionTop, QString::number(n)},
                                 {Keys::SetPositionLeft, QString::number(n)}});
        });
        auto cell = [](const Figures &f) {
            return QStringLiteral("%1 / %2").arg(f.median, 0, 'f', 2).arg(f.slowest, 0, 'f', 2);
        };
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(QString::fromLatin1(name), -10)
                   .arg(cell(read), 20)
                   .arg(cell(check), 20)
                   .arg(cell(write), 20)
                   .arg(cell(pair), 20);
    }
    out << "A change includes writing the new file, syncing it to disk and renaming it.\n";
    return 0;
}
