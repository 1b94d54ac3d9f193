#pragma once

#include <memory>

class QIcon;
class QString;
class QWidget;

// What the clock asks of the window system beyond the toolkit's own reach.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Keeps |window| above all other windows (|onTop|) or lets it back
    // among them. A window already shown stays shown where it is, and is
    // not activated; its size is its owner's business.
    virtual void setAlwaysOnTop(QWidget *window, bool onTop) = 0;

    // Opens the desktop's settings for region and formats, or for date and
    // time, and returns at once. False when no settings program could be
    // started.
    virtual bool openRegionalSettings() = 0;
    virtual bool openDateTimeSettings() = 0;

    // Gives |window| the icon |icon| and sends it to the window system
    // now. The toolkit sends a new title at once but keeps a new icon until
    // something else goes out, so an animated icon skipped frames.
    // An icon shown before is sent as it was made then: keep the icon
    // (a copy has the same data) to show it again cheaply.
    virtual void setWindowIcon(QWidget *window, const QIcon &icon) = 0;

    // Gives |window| the caption |caption| (its window title).
    virtual void setWindowCaption(QWidget *window, const QString &caption) = 0;

    // Whether the window system tells a program where its windows are. A
    // Wayland compositor does not: the place a window reads there is made
    // up and must not be stored.
    virtual bool knowsWindowPlace() const { return true; }
};

std::unique_ptr<WindowSystem> createWindowSystem();
