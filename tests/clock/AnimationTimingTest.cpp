#include "tests/support/ClockFixture.h"
#include "tests/support/FindByName.h"

#include "dialogs/VersionForm.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

namespace {

// When each timeout of one timer came, in nanoseconds on one clock.
struct Recorder {
    QString name;
    int interval = 0;
    std::vector<qint64> ticks;

    // The mean step from the first timeout seen to the last: a count over a
    // span, so that a late wakeup here and there does not count, only a
    // step that is off every time.
    double meanStepMs() const
    {
        if (ticks.size() < 2)
            return 0;
        return double(ticks.back() - ticks.front()) / double(ticks.size() - 1) / 1e6;
    }
    // On time: within 1 % of the interval, or, on a machine so busy that
    // even a bare precise timer of that interval runs late, within 1 % of
    // that timer measured over the same span.
    const Recorder *reference = nullptr;
    bool onTime() const
    {
        const double tolerance = interval / 100.0;
        return qAbs(meanStepMs() - interval) <= tolerance
               || (reference && qAbs(meanStepMs() - reference->meanStepMs()) <= tolerance);
    }
};

} // namespace

// The animations run by the real event loop: over a few seconds their mean
// step must be their interval (or a bare precise timer's beside them), within
// 1 %.
class AnimationTimingTest : public QObject {
    Q_OBJECT

private slots:
    void stepsKeepTheirInterval()
    {
        std::vector<std::unique_ptr<ClockFixture>> clocks;
        std::vector<Recorder> recorders;
        std::vector<QTimer *> timers;
        auto watch = [&](QTimer *timer, const QString &name) {
            recorders.push_back({name, timer->interval(), {}});
            timers.push_back(timer);
        };

        // The pendulum at the speeds the dialog offers, each in a clock of
        // its own so that all of them run at once.
        for (const int interval : {20, 37, 83, 130, 333, 1000}) {
            auto &clock = clocks.emplace_back(std::make_unique<ClockFixture>());
            findByName<QTimer>(&clock->load(), "PendulumTimer")->setInterval(interval);
            watch(findByName<QTimer>(clock->form.get(), "PendulumTimer"),
                  QStringLiteral("pendulum %1 ms").arg(interval));
        }
        // The icon of a minimized clock.
        auto &minimized = clocks.emplace_back(std::make_unique<ClockFixture>());
        minimized->load().showMinimized();
        QTRY_VERIFY(findByName<QTimer>(minimized->form.get(), "MICONT")->isActive());
        watch(findByName<QTimer>(minimized->form.get(), "MICONT"), QStringLiteral("icon"));
        // The about box's emblem.
        int emblemStep = 0;
        VersionForm about(emblemStep);
        about.show();
        QVERIFY(findByName<QTimer>(&about, "LEDMIGT")->isActive());
        watch(findByName<QTimer>(&about, "LEDMIGT"), QStringLiteral("emblem"));

        // The yardstick: a bare precise timer beside each interval watched.
        std::vector<std::unique_ptr<QTimer>> bare;
        const size_t watched = recorders.size();
        for (size_t i = 0; i < watched; ++i) {
            auto &timer = bare.emplace_back(std::make_unique<QTimer>());
            timer->setTimerType(Qt::PreciseTimer);
            timer->start(recorders[i].interval);
            watch(timer.get(), QStringLiteral("bare %1 ms").arg(recorders[i].interval));
        }
        for (size_t i = 0; i < watched; ++i)
            recorders[i].reference = &recorders[watched + i];

        QElapsedTimer clock;
        clock.start();
        for (size_t i = 0; i < timers.size(); ++i) {
            connect(timers[i], &QTimer::timeout, this, [&recorders, &clock, i] {
                recorders[i].ticks.push_back(clock.nsecsElapsed());
            });
        }

        // A busy machine may delay one measurement; a timer that is off
        // is off in every one. Those not on time are measured again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::vector<Recorder *> measured;
            for (size_t i = 0; i < watched; ++i) {
                Recorder &r = recorders[i];
                if (attempt == 0 || !r.onTime()) {
                    r.ticks.clear();
                    recorders[watched + i].ticks.clear();
                    measured.push_back(&r);
                    measured.push_back(&recorders[watched + i]);
                }
            }
            if (measured.empty())
                break;
            // At least three seconds, and four steps of the slowest timer.
            QElapsedTimer span;
            span.start();
            QEventLoop loop;
            QTimer enough;
            connect(&enough, &QTimer::timeout, &loop, [&] {
                bool done = span.elapsed() >= 3000;
                for (const Recorder *r : measured)
                    done = done && r->ticks.size() >= 5;
                if (done || span.elapsed() > 15000)
                    loop.quit();
            });
            enough.start(50);
            loop.exec();
            for (const Recorder *r : measured) {
                qInfo("%-18s %4d ms: mean step %8.3f ms over %zu steps", qPrintable(r->name),
                      r->interval, r->meanStepMs(), r->ticks.size() - 1);
            }
        }
        QStringList off;
        for (size_t i = 0; i < watched; ++i) {
            const Recorder &r = recorders[i];
            if (!r.onTime())
                off << QStringLiteral("%1: mean step %2 ms, a bare timer's %3 ms")
                           .arg(r.name)
                           .arg(r.meanStepMs(), 0, 'f', 3)
                           .arg(r.reference->meanStepMs(), 0, 'f', 3);
        }
        QVERIFY2(off.isEmpty(), qPrintable(off.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(AnimationTimingTest)
#include "AnimationTimingTest.moc"
