/*
 * Gives tests one way to run over windows that need different constructor arguments. names() feeds
 * addRows(), whose rows a test hands back to make(), so a window added to one list must be added
 * to the other. The fakes are members, so an AllWindows must live longer than the windows it made.
 */
#pragma once

#include "clock/ClockForm.h"
#include "dialogs/SetLedSpd.h"
#include "dialogs/SetTimeSignal.h"
#include "dialogs/SoundFileDialog.h"
#include "dialogs/VersionForm.h"
#include "tests/support/ClockFixture.h"
#include "tests/support/FakePendulumSpeed.h"
#include "tools/delete/Main.h"

#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>

// Every window of the three programs, made on fakes, for tests that look at
// all of them alike.
struct AllWindows {
    ClockFixture clock;
    FakePendulumSpeed pendulum;
    int emblemStep = 0;

    static QStringList names()
    {
        return {"ClockForm",   "SetTimeSignal",   "SetLedSpd",
                "VersionForm", "SoundFileDialog", "KivRDel Main"};
    }

    static void addRows()
    {
        QTest::addColumn<QString>("window");
        for (const QString &name : names())
            QTest::newRow(qPrintable(name)) << name;
    }

    std::unique_ptr<QWidget> make(const QString &name)
    {
        // The form comes from the fixture, which has to load() first. release() then ends the
        // fixture's ownership, so that only the returned pointer deletes the form.
        if (name == u"ClockForm") {
            clock.load();
            return std::unique_ptr<QWidget>(clock.form.release());
        }
        if (name == u"SetTimeSignal")
            return std::make_unique<SetTimeSignal>(clock.temp.store, clock.sound);
        if (name == u"SetLedSpd")
            return std::make_unique<SetLedSpd>(pendulum);
        if (name == u"VersionForm")
            return std::make_unique<VersionForm>(emblemStep);
        if (name == u"SoundFileDialog")
            return std::make_unique<SoundFileDialog>(clock.sound);
        // The last service is a callback that ignores its number, so calling it has no effect in a
        // test.
        if (name == u"KivRDel Main")
            return std::make_unique<kivrdel::Main>(
                kivrdel::Main::Services{clock.temp.store, clock.sound, clock.messages, [](int) {}});
        return nullptr;
    }

    // Every menu of |window|'s menu bar, submenus included.
    static QList<QMenu *> menus(QWidget *window)
    {
        QList<QMenu *> found;
        for (QMenuBar *bar : window->findChildren<QMenuBar *>()) {
            // A std::function because the lambda calls itself by name. A menu is added before its
            // submenus: a bar with A, holding B, and then C gives A, B, C.
            std::function<void(const QList<QAction *> &)> walk = [&](const QList<QAction *> &a) {
                for (QAction *action : a) {
                    if (QMenu *menu = action->menu()) {
                        found << menu;
                        walk(menu->actions());
                    }
                }
            };
            walk(bar->actions());
        }
        return found;
    }
};
