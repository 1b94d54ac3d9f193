// sound-layer-driver: runs requests against the program's sound layer.
//
//   sound-layer-driver REQUEST...
//
// Requests: "play:PATH", "stop", "beep", "prepare:PATH", "drop" (the
// prepared sound), "wait:MS" (lets the sound run), "ended:MS" (waits at most
// MS for the end of the file last played, and prints "ended played|failed
// SECONDS" with the seconds since that play, or "ended none").
// Prints the real time at which each request was made ("at REQUEST SECONDS",
// for lining requests up with a recording), how long the slowest request
// took to return, less the time the process's threads were ready to run
// while the machine ran others, for a busy machine is not a request that
// waits ("slowest-us N"), and the most resident memory the process ever had
// ("maxrss-kib N"), then ends the layer the way the program does at its end.
#include "platform/SoundPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <time.h>

namespace {

// Nanoseconds each thread of this process has been ready to run while
// others ran, as the kernel counts them, by thread; none where it does not.
std::map<std::string, qint64> readyTimes()
{
    std::map<std::string, qint64> ready;
    std::error_code error;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        long long running = 0;
        long long waiting = 0;
        if (stat >> running >> waiting)
            ready[task.path().filename().string()] = waiting;
    }
    return ready;
}

// How long the threads were ready to run between two readings, added up. A
// request may wait a moment for a thread of the layer's own (a lock it holds
// for a few instructions): if the machine runs others instead, that is not a
// wait for the server either. A thread that ended meanwhile counts nothing.
qint64 readyBetween(const std::map<std::string, qint64> &before,
                    const std::map<std::string, qint64> &after)
{
    qint64 ready = 0;
    for (const auto &[thread, now] : after) {
        const auto then = before.find(thread);
        ready += now - (then == before.end() ? 0 : then->second);
    }
    return ready;
}

} // namespace

int main(int argc, char **argv)
{
    // The name the layer gives the sound server.
    QCoreApplication::setApplicationName(QStringLiteral("layer-driver"));
    QCoreApplication app(argc, argv);
    qint64 slowest = 0;
    {
        const auto sound = createSoundPlayer();
        QElapsedTimer sincePlay;
        QString end = QStringLiteral("none");
        QEventLoop waiting;
        QObject::connect(sound.get(), &SoundPlayer::fileEnded, [&](SoundPlayer::FileEnd how) {
            end = how == SoundPlayer::FileEnd::Played ? QStringLiteral("played %1")
                                                      : QStringLiteral("failed %1");
            end = end.arg(double(sincePlay.nsecsElapsed()) / 1e9, 0, 'f', 3);
            waiting.quit();
        });
        for (int i = 1; i < argc; ++i) {
            const QString request = QString::fromLocal8Bit(argv[i]);
            if (request.startsWith(QLatin1String("ended:"))) {
                if (end == QLatin1String("none")) {
                    QTimer::singleShot(request.mid(6).toInt(), &waiting, &QEventLoop::quit);
                    waiting.exec();
                }
                std::printf("ended %s\n", qPrintable(end));
                continue;
            }
            if (request.startsWith(QLatin1String("wait:"))) {
                std::this_thread::sleep_for(std::chrono::milliseconds(request.mid(5).toInt()));
                continue;
            }
            timespec at{};
            clock_gettime(CLOCK_REALTIME, &at);
            QElapsedTimer timer;
            const auto before = readyTimes();
            timer.start();
            if (request.startsWith(QLatin1String("play:"))) {
                end = QStringLiteral("none");
                sincePlay.start();
                sound->play(request.mid(5));
            } else if (request == QLatin1String("stop")) {
                end = QStringLiteral("none");
                sound->stop();
            } else if (request == QLatin1String("beep"))
                sound->beep();
            else if (request.startsWith(QLatin1String("prepare:")))
                sound->prepare(request.mid(8));
            else if (request == QLatin1String("drop"))
                sound->dropPrepared();
            else
                return 2;
            const qint64 elapsed = timer.nsecsElapsed();
            const qint64 waited = elapsed - readyBetween(before, readyTimes());
            slowest = qMax(slowest, qMax<qint64>(waited, 0) / 1000);
            std::printf("at %s %lld.%09ld\n", argv[i], static_cast<long long>(at.tv_sec),
                        at.tv_nsec);
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("slowest-us %lld\n", static_cast<long long>(slowest));
    std::printf("maxrss-kib %ld\n", usage.ru_maxrss);
    return 0;
}
