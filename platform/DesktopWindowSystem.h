#pragma once

#include "platform/WindowSystem.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class X11WindowProperties;

// The window system behind the toolkit: window flags for staying on top and
// the settings programs of the common Linux desktops.
class DesktopWindowSystem final : public WindowSystem {
public:
    struct Command {
        QString program;
        QStringList arguments;
    };

    void setAlwaysOnTop(QWidget *window, bool onTop) override;
    bool openRegionalSettings() override;
    bool openDateTimeSettings() override;
    void setWindowIcon(QWidget *window, const QIcon &icon) override;
    void setWindowCaption(QWidget *window, const QString &caption) override;
    bool knowsWindowPlace() const override;

    // Keeps |window| out of the desktop's taskbar and pager, where the
    // toolkit would list any window without an owner. Call it before the
    // window is first shown; creates the native window.
    static void keepOutOfTaskList(QWidget *window);

    // Places |window|, about to be shown for the first time, with its frame
    // centred over |owner|'s frame (on the screen without an owner), moved
    // only as far as keeps it whole on the screen. The frame is taken to
    // be like the owner's, for the window's own is not known before the
    // window manager has framed it. Call it from the window's showEvent,
    // once its size is final; it is shown where it is moved to.
    static void centreOver(QWidget *window, QWidget *owner);

    // The commands tried, in order, until one starts.
    static std::vector<Command> regionalSettingsCommands();
    static std::vector<Command> dateTimeSettingsCommands();

    DesktopWindowSystem();
    ~DesktopWindowSystem() override;
    DesktopWindowSystem(const DesktopWindowSystem &) = delete;
    DesktopWindowSystem &operator=(const DesktopWindowSystem &) = delete;

private:
    static bool startFirst(const std::vector<Command> &commands);
    // The X11 window's icon and caption sent directly; null elsewhere.
    X11WindowProperties *windowProperties(QWidget *window);

    std::unique_ptr<X11WindowProperties> m_properties;
    bool m_propertiesTried = false;
};
