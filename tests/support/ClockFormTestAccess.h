#pragma once

#include "clock/ClockForm.h"

// The clock window's timer handlers, for tests that run a tick at a moment
// of their own instead of waiting for it. Controls are found by object name
// (FindByName.h) and commands run by triggering their menu items; the
// lamps, which are no widgets, are reached here.
struct ClockFormTestAccess {
    ClockForm &form;

    const std::array<Lamp *, 10> &lamps() const { return form.LEDON; }

    void TIMETimerTimer() { form.TIMETimerTimer(); }
    void PendulumTimerTimer() { form.PendulumTimerTimer(); }
    void MICONTTimer() { form.MICONTTimer(); }
    void IconCapTimerTimer() { form.IconCapTimerTimer(); }
    void SecondTimerTimer() { form.SecondTimerTimer(); }
};
