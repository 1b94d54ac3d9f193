#pragma once

#include "layout/WindowGeometry.h"
#include "platform/WindowSystem.h"

#include <QIcon>
#include <QStringList>
#include <QWidget>

// Records the z-order calls ("topmost 297x255", "notopmost 297x255") and
// applies their size and visibility the way the real one does; the settings
// programs start or not as the test says.
class FakeWindowSystem final : public WindowSystem {
public:
    void setWindowPos(QWidget *window, InsertAfter insertAfter, int width, int height) override
    {
        calls << QStringLiteral("%1 %2x%3")
                     .arg(insertAfter == InsertAfter::TopMost ? QStringLiteral("topmost")
                                                              : QStringLiteral("notopmost"))
                     .arg(width)
                     .arg(height);
        WindowGeometry::setOuterSize(window, QSizeF(width, height));
        window->show();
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
