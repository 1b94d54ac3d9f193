#pragma once

#include "dialogs/VersionForm.h"
#include "tests/support/FindByName.h"

#include <QLabel>

// The about box's timer handler, for tests that run a step of the emblem at
// a moment of their own instead of waiting for it. Controls are found by
// object name (FindByName.h).
struct VersionFormTestAccess {
    VersionForm &form;

    void LEDMIGTTimer() { form.LEDMIGTTimer(); }
};

// The emblem's images LEDIMG(0) to LEDIMG(10).
constexpr int EmblemImages = 11;
inline QLabel *emblemImage(const VersionForm &form, int n)
{
    return findByName<QLabel>(&form, QStringLiteral("LEDIMG(%1)").arg(n).toLatin1().constData());
}
