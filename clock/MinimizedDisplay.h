#pragma once

#include "assets/Images.h"
#include "clock/ClockReading.h"

#include <QIcon>
#include <QString>
#include <array>
#include <functional>

class QTimer;
class QWidget;
class TimeSource;
class WindowSystem;

// What a minimized clock shows in the task list: an icon whose dot swings,
// and the date and time as its caption. Restored, the window gets its own
// icon and caption back.
//
// Owns the icon's next step (kept across minimizings) and the two timers
// MICONT (icon) and IconCapTimer (caption).
class MinimizedDisplay {
public:
    MinimizedDisplay(TimeSource &time, WindowSystem &windows, QWidget *window,
                     const QString &caption);
    MinimizedDisplay(const MinimizedDisplay &) = delete;
    MinimizedDisplay &operator=(const MinimizedDisplay &) = delete;

    QTimer *frameTimer() const { return m_frameTimer; }
    QTimer *captionTimer() const { return m_captionTimer; }

    // An animation nobody sees while the window is minimized: its |timer|
    // rests then, and when the window is shown again the steps it missed
    // run at once (|step| each), so the first frame shown is where the
    // animation would be had it run. Its steps repeat every |cycle|: after
    // a long rest only the last cycles run.
    void restWhileMinimized(QTimer *timer, int cycle, std::function<void()> step);
    // A timer that runs on while minimized, at 150 ms (the clock's tick):
    // it starts again with the icon's timers, so that its ticks and theirs
    // fall together every 300 ms and wake the clock once.
    void keepInStep(QTimer *timer) { m_inStep = timer; }

    // The window was minimized, restored or resized: runs or stops the timers.
    void windowStateChanged();
    // The next icon frame.
    void showNextFrame();
    // The date and time as the caption.
    void showTime();
    // While minimized, the caption follows the whole second as well.
    void secondBegan();
    // Back to the window's own icon and caption once it is no longer minimized.
    void restoreWhenShown();

private:
    // Runs the steps the resting animation missed and starts it again.
    void catchUp();

    TimeSource &m_time;
    WindowSystem &m_windows;
    QWidget *m_window;
    QString m_caption;
    QTimer *m_frameTimer;
    QTimer *m_captionTimer;
    std::array<QIcon, Images::FrameCount> m_frames;
    QIcon m_icon;       // the window's own
    int m_iconStep = 0; // 0 to 19
    ClockReading m_reading;
    struct Resting {
        QTimer *timer = nullptr;
        int cycle = 1;
        std::function<void()> step;
        bool stopped = false; // by the minimizing, to start again at the restore
        qint64 since = 0;     // ms since 1970, when it stopped
    };
    Resting m_resting;
    QTimer *m_inStep = nullptr;
};
