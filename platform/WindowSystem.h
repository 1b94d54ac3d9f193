#pragma once

#include <memory>

class QWidget;

// What the clock asks of the window system beyond the toolkit's own reach.
class WindowSystem {
public:
    enum class InsertAfter { TopMost, NoTopMost };

    virtual ~WindowSystem() = default;

    // Puts |window| above all other windows (TopMost) or back among them
    // (NoTopMost), gives it the outer size |width| × |height| pixels and
    // shows it, without moving or activating it.
    virtual void setWindowPos(QWidget *window, InsertAfter insertAfter, int width, int height) = 0;

    // Opens the desktop's settings for region and formats, or for date and
    // time, and returns at once. False when no settings program could be
    // started.
    virtual bool openRegionalSettings() = 0;
    virtual bool openDateTimeSettings() = 0;

    // Whether the window system tells a program where its windows are. A
    // Wayland compositor does not: the place a window reads there is made
    // up and must not be stored.
    virtual bool knowsWindowPlace() const { return true; }
};

std::unique_ptr<WindowSystem> createWindowSystem();
