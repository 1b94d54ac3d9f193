#pragma once

#include "platform/WindowSystem.h"

#include <QString>
#include <QStringList>
#include <vector>

// The window system behind the toolkit: window flags for staying on top and
// the settings programs of the common Linux desktops.
class DesktopWindowSystem final : public WindowSystem {
public:
    struct Command {
        QString program;
        QStringList arguments;
    };

    void setWindowPos(QWidget *window, InsertAfter insertAfter, int width, int height) override;
    bool openRegionalSettings() override;
    bool openDateTimeSettings() override;
    void setWindowIcon(QWidget *window, const QIcon &icon) override;
    bool knowsWindowPlace() const override;

    // Keeps |window| out of the desktop's taskbar and pager, where the
    // toolkit would list any window without an owner. Call it before the
    // window is first shown; creates the native window.
    static void keepOutOfTaskList(QWidget *window);

    // The commands tried, in order, until one starts.
    static std::vector<Command> regionalSettingsCommands();
    static std::vector<Command> dateTimeSettingsCommands();

private:
    static bool startFirst(const std::vector<Command> &commands);
};
