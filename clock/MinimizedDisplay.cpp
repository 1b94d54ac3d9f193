#include "clock/MinimizedDisplay.h"

#include "clock/IconAnimation.h"
#include "platform/TimeSource.h"
#include "platform/WindowSystem.h"

#include <QTimer>
#include <QWidget>

MinimizedDisplay::MinimizedDisplay(TimeSource &time, WindowSystem &windows, QWidget *window,
                                   const QString &caption)
    : m_time(time)
    , m_windows(windows)
    , m_window(window)
    , m_caption(caption)
    , m_frameTimer(new QTimer(window))
    , m_captionTimer(new QTimer(window))
    , m_icon(Images::icon())
{
    m_frameTimer->setObjectName(QStringLiteral("MICONT"));
    m_frameTimer->setTimerType(Qt::PreciseTimer);
    m_captionTimer->setObjectName(QStringLiteral("IconCapTimer"));
    // Started right after the icon's timer and as precise, every third icon
    // tick and the caption tick wake the clock once.
    m_captionTimer->setTimerType(Qt::PreciseTimer);
}

void MinimizedDisplay::restWhileMinimized(QTimer *timer, int cycle, std::function<void()> step)
{
    m_resting = {timer, qMax(cycle, 1), std::move(step), false, 0};
}

void MinimizedDisplay::windowStateChanged()
{
    if (!m_window->isMinimized()) {
        m_frameTimer->stop();
        m_captionTimer->stop();
        catchUp();
    } else {
        if (!m_frameTimer->isActive()) {
            // Precise timers keep their phase: started together they stay
            // together.
            if (m_inStep && m_inStep->isActive())
                m_inStep->start();
            m_frameTimer->start(IconAnimation::FrameInterval);
        }
        if (!m_captionTimer->isActive())
            m_captionTimer->start(IconAnimation::CaptionInterval);
        if (m_resting.timer && m_resting.timer->isActive()) {
            m_resting.timer->stop();
            m_resting.stopped = true;
            m_resting.since = m_time.now().msecs;
        }
    }
}

void MinimizedDisplay::catchUp()
{
    if (!m_resting.stopped)
        return;
    m_resting.stopped = false;
    const int interval = qMax(m_resting.timer->interval(), 1);
    // A clock set back meanwhile misses nothing; one set forward, or a
    // long rest, runs the last two cycles, which leave every step's work
    // as the whole run would: each cycle passes through all of it.
    qint64 missed = qMax<qint64>(m_time.now().msecs - m_resting.since, 0) / interval;
    if (missed >= 2 * qint64(m_resting.cycle))
        missed = missed % m_resting.cycle + 2 * qint64(m_resting.cycle);
    for (qint64 i = 0; i < missed; ++i)
        m_resting.step();
    m_resting.timer->start();
}

void MinimizedDisplay::showNextFrame()
{
    if (m_iconStep >= 0 && m_iconStep < int(IconAnimation::Frames.size())) {
        // Each frame is read once, at the first time it is shown, and kept:
        // the window system sends a kept icon as it made it the first time.
        QIcon &frame = m_frames[std::size_t(IconAnimation::Frames[m_iconStep])];
        if (frame.isNull())
            frame = QIcon(Images::frame(IconAnimation::Frames[m_iconStep]));
        m_windows.setWindowIcon(m_window, frame);
    }
    ++m_iconStep;
    if (m_iconStep >= int(IconAnimation::Frames.size()))
        m_iconStep = 0;
}

void MinimizedDisplay::showTime()
{
    m_reading.read(m_time.now());
    const QString caption = m_reading.date() + u' ' + m_reading.time();
    // Three ticks a second find the caption of the second before unchanged.
    if (caption != m_window->windowTitle())
        m_windows.setWindowCaption(m_window, caption);
}

void MinimizedDisplay::secondBegan()
{
    if (m_captionTimer->isActive())
        showTime();
}

void MinimizedDisplay::restoreWhenShown()
{
    if (m_window->windowTitle() != m_caption && !m_window->isMinimized()) {
        m_windows.setWindowIcon(m_window, m_icon);
        m_windows.setWindowCaption(m_window, m_caption);
    }
}
