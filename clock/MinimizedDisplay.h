#pragma once

#include "assets/Images.h"
#include "clock/ClockReading.h"

#include <QIcon>
#include <QString>
#include <array>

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
};
