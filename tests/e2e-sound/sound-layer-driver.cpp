// sound-layer-driver: runs requests against the program's sound layer.
//
//   sound-layer-driver REQUEST...
//
// Requests: "play:PATH", "stop", "beep", "wait:MS" (lets the sound run).
// Prints how long the slowest request took to return ("slowest-us N"), then
// ends the layer the way the program does at its end.
#include "platform/SoundPlayer.h"

#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char **argv)
{
    qint64 slowest = 0;
    {
        const auto sound = createSoundPlayer();
        for (int i = 1; i < argc; ++i) {
            const QString request = QString::fromLocal8Bit(argv[i]);
            if (request.startsWith(QLatin1String("wait:"))) {
                std::this_thread::sleep_for(std::chrono::milliseconds(request.mid(5).toInt()));
                continue;
            }
            QElapsedTimer timer;
            timer.start();
            if (request.startsWith(QLatin1String("play:")))
                sound->play(request.mid(5));
            else if (request == QLatin1String("stop"))
                sound->stop();
            else if (request == QLatin1String("beep"))
                sound->beep();
            else
                return 2;
            slowest = qMax(slowest, timer.nsecsElapsed() / 1000);
        }
    }
    std::printf("slowest-us %lld\n", static_cast<long long>(slowest));
    return 0;
}
