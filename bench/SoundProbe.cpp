// velmora-sound-probe: what the sound layer costs at rest, and the real
// times of its requests, for bench/sound.sh to line up with a recording.
//
//   velmora-sound-probe --idle SECONDS FILE [FILE...]
//
// Measures the layer at rest before any sound, plays the first FILE (the
// first sound: the layer starts), each further FILE after a pause (warm),
// beeps twice, and measures the layer at rest again. Prints one line per
// request, "at play|beep SECONDS", and per rest "idle PHASE threads=N
// rss_kib=N wakeups_per_s=X" (the voluntary and involuntary switches of
// every thread but the main one, which only sleeps here).
#include "platform/SoundPlayer.h"

#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

struct Rest {
    int threads = 0;
    long switches = 0; // all threads but the main one
    long rssKib = 0;
};

long field(const std::string &path, const char *name)
{
    std::ifstream in(path);
    std::string line;
    const std::size_t length = std::strlen(name);
    long total = 0;
    while (std::getline(in, line)) {
        if (line.compare(0, length, name) == 0)
            total += std::atol(line.c_str() + length);
    }
    return total;
}

Rest rest()
{
    Rest r;
    r.rssKib = field("/proc/self/status", "VmRSS:");
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return r;
    const std::string self = std::to_string(getpid());
    while (const dirent *task = readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        ++r.threads;
        if (self == task->d_name)
            continue;
        const std::string status = std::string("/proc/self/task/") + task->d_name + "/status";
        r.switches += field(status, "voluntary_ctxt_switches:")
                      + field(status, "nonvoluntary_ctxt_switches:");
    }
    closedir(tasks);
    return r;
}

void measureRest(const char *phase, double seconds)
{
    const Rest before = rest();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const Rest after = rest();
    std::printf("idle %s threads=%d rss_kib=%ld wakeups_per_s=%.2f\n", phase, after.threads,
                after.rssKib, double(after.switches - before.switches) / seconds);
    std::fflush(stdout);
}

void mark(const char *what)
{
    timespec at{};
    clock_gettime(CLOCK_REALTIME, &at);
    std::printf("at %s %lld.%09ld\n", what, static_cast<long long>(at.tv_sec), at.tv_nsec);
    std::fflush(stdout);
}

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4 || std::strcmp(argv[1], "--idle") != 0) {
        std::fprintf(stderr, "usage: velmora-sound-probe --idle SECONDS FILE [FILE...]\n");
        return 2;
    }
    const double idle = std::atof(argv[2]);
    const auto sound = createSoundPlayer();
    measureRest("before-any-sound", idle);
    for (int i = 3; i < argc; ++i) {
        mark("play");
        sound->play(QString::fromLocal8Bit(argv[i]));
        pause(700);
    }
    for (int i = 0; i < 2; ++i) {
        mark("beep");
        sound->beep();
        pause(700);
    }
    measureRest("after-sounds", idle);
    return 0;
}
