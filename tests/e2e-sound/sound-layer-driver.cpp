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
// took to return, less the time this thread was ready to run while the
// machine ran others, for a busy machine is not a request that waits
// ("slowest-us N"), and the most resident memory the process ever had
// ("maxrss-kib N"), then ends the layer the way the program does at its end.
#include "platform/SoundPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>
#include <thread>
#include <time.h>

namespace {

// Nanoseconds this thread has been ready to run while others ran, as the
// kernel counts them; 0 where it does not.
qint64 readyTime()
{
    std::ifstream stat("/proc/thread-self/schedstat");
    long long running = 0;
    long long ready = 0;
    return stat >> running >> ready ? ready : 0;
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
            const qint64 before = readyTime();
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
            const qint64 waited = elapsed - (readyTime() - before);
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
