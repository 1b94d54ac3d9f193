#pragma once

#include "clock/ClockForm.h"
#include "tests/support/ClockFormTestAccess.h"
#include "tests/support/FakeSoundPlayer.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/FakeUserMessages.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/TempStore.h"

#include <QLabel>
#include <memory>

// A clock window on a temporary store, with every platform service faked
// (for tests that link velmora_clock).
struct ClockFixture {
    TempStore temp;
    FakeTimeSource time;
    FakeWindowSystem windows;
    FakeSoundPlayer sound;
    FakeUserMessages messages;
    int ended = 0;
    std::unique_ptr<ClockForm> form;

    ClockForm &create()
    {
        form = std::make_unique<ClockForm>(
            ClockForm::Services{temp.store, time, windows, sound, messages, [this] { ++ended; }});
        return *form;
    }
    ClockForm &load()
    {
        create().formLoad();
        return *form;
    }
    QString stored(const char *key) const
    {
        return temp.get(QStringLiteral("Zantor"), QLatin1String(key));
    }
    // The index of the one lamp lit, -1 for none, -2 for more than one.
    int litLamp() const
    {
        int lit = -1;
        for (int i = 0; i < 10; ++i) {
            if (!ClockFormTestAccess{*form}.lamps()[i]->isHidden())
                lit = lit == -1 ? i : -2;
        }
        return lit;
    }
};
