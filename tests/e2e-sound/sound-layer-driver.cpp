// sound-layer-driver: runs requests against the program's sound layer.
//
//   sound-layer-driver REQUEST...
//
// Requests: "play:PATH", "stop", "beep", "prepare:PATH", "drop" (the
// prepared sound), "wait:MS" (lets the sound run).
// Prints the real time at which each request was made ("at REQUEST SECONDS",
// for lining requests up with a recording), how long the slowest request
// took to return ("slowest-us N") and the most resident memory the process
// ever had ("maxrss-kib N"), then ends the layer the way the program does at
// its end.
#include "platform/SoundPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <time.h>

int main(int argc, char **argv)
{
    // The name the layer gives the sound server.
    QCoreApplication::setApplicationName(QStringLiteral("layer-driver"));
    qint64 slowest = 0;
    {
        const auto sound = createSoundPlayer();
        for (int i = 1; i < argc; ++i) {
            const QString request = QString::fromLocal8Bit(argv[i]);
            if (request.startsWith(QLatin1String("wait:"))) {
                std::this_thread::sleep_for(std::chrono::milliseconds(request.mid(5).toInt()));
                continue;
            }
            timespec at{};
            clock_gettime(CLOCK_REALTIME, &at);
            QElapsedTimer timer;
            timer.start();
            if (request.startsWith(QLatin1String("play:")))
                sound->play(request.mid(5));
            else if (request == QLatin1String("stop"))
                sound->stop();
            else if (request == QLatin1String("beep"))
                sound->beep();
            else if (request.startsWith(QLatin1String("prepare:")))
                sound->prepare(request.mid(8));
            else if (request == QLatin1String("drop"))
                sound->dropPrepared();
            else
                return 2;
            slowest = qMax(slowest, timer.nsecsElapsed() / 1000);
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
