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

    void setWindowPos(QWidget *window, InsertAfter insertAfter, int width, int height) override;
    bool openRegionalSettings() override;
    bool openDateTimeSettings() override;
    void setWindowIcon(QWidget *window, const QIcon &icon) override;
    void setWindowCaption(QWidget *window, const QString &caption) override;
    bool knowsWindowPlace() const override;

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
