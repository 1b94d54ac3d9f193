#pragma once

#include "platform/WindowSystem.h"

#include <QIcon>
#include <QStringList>
#include <QWidget>

// Records the always-on-top switches ("topmost", "notopmost"), which leave
// the window as it is; the settings programs start or not as the test says.
class FakeWindowSystem final : public WindowSystem {
public:
    void setAlwaysOnTop(QWidget *, bool onTop) override
    {
        calls << (onTop ? QStringLiteral("topmost") : QStringLiteral("notopmost"));
    }
    bool openRegionalSettings() override
    {
        calls << QStringLiteral("regional");
        return settingsProgramsStart;
    }
    bool openDateTimeSettings() override
    {
        calls << QStringLiteral("datetime");
        return settingsProgramsStart;
    }

    void setWindowIcon(QWidget *window, const QIcon &icon) override { window->setWindowIcon(icon); }
    void setWindowCaption(QWidget *window, const QString &caption) override
    {
        window->setWindowTitle(caption);
    }

    bool knowsWindowPlace() const override { return placeKnown; }

    QStringList calls;
    bool settingsProgramsStart = true;
    bool placeKnown = true;
};
