// velmora-tick-spacing: how evenly the clock's own timers fire.
//
//   velmora-tick-spacing [SECONDS]
//
// Runs the clock's main window (on the platform Qt chooses; offscreen is
// fine) on the machine's clock for SECONDS (10) and prints one line of
// key=value pairs: the spacing of the 150 ms tick (percentiles, ms) and
// how far after the whole second the whole-second tick ran (median, max, ms).
// The first two seconds, with the start-up's own work, are left out.
#include "clock/ClockForm.h"
#include "clock/WholeSecondTimer.h"
#include "platform/SoundPlayer.h"
#include "platform/TimeSource.h"
#include "platform/UserMessages.h"
#include "platform/WindowSystem.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The value below which |share| of the values lie (0 to 1, nearest rank).
double percentile(std::vector<double> v, double share)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(share * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char *argv[])
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    QApplication app(argc, argv);
    SettingsStore store;
    const auto time = createSystemTimeSource();
    const auto windows = createWindowSystem();
    const auto sound = createSoundPlayer();
    const auto messages = createUserMessages();
    ClockForm form({store, *time, *windows, *sound, *messages});

    using Clock = std::chrono::steady_clock;
    std::vector<double> spacing;
    std::vector<double> late;
    const auto settled = Clock::now() + std::chrono::seconds(2);
    Clock::time_point last{};
    QObject::connect(form.findChild<QTimer *>(QStringLiteral("TIMETimer")), &QTimer::timeout, [&] {
        const auto now = Clock::now();
        if (now > settled && last != Clock::time_point{})
            spacing.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    QObject::connect(form.findChild<WholeSecondTimer *>(QStringLiteral("SecondTimer")),
                     &WholeSecondTimer::timeout, [&] {
                         if (Clock::now() > settled)
                             late.push_back(double(QDateTime::currentMSecsSinceEpoch() % 1000));
                     });
    form.formLoad();
    QTimer::singleShot(int((seconds + 2) * 1000), &app, &QCoreApplication::quit);
    QApplication::exec();

    std::printf("tick_p5_ms=%.2f tick_median_ms=%.2f tick_p95_ms=%.2f tick_min_ms=%.2f "
                "tick_max_ms=%.2f second_late_median_ms=%.1f second_late_max_ms=%.1f\n",
                percentile(spacing, 0.05), percentile(spacing, 0.5), percentile(spacing, 0.95),
                percentile(spacing, 0), percentile(spacing, 1), percentile(late, 0.5),
                percentile(late, 1));
    return 0;
}
