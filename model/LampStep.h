#pragma once

#include <QtGlobal>
#include <array>

// One step of a lamp or frame animation: which picture to show and which to
// hide, done in that order. NoLamp marks an unused place.
struct LampStep {
    static constexpr qint8 NoLamp = -1;

    qint8 show;
    std::array<qint8, 2> hide;

    // Runs step |step| of |table| through |setVisible(index, visible)|, then
    // advances |step|, wrapping at the end. A step outside the table changes
    // nothing and only advances.
    template <std::size_t N, typename SetVisible>
    static void run(const std::array<LampStep, N> &table, int &step, SetVisible setVisible)
    {
        if (step >= 0 && static_cast<std::size_t>(step) < N) {
            const LampStep &s = table[static_cast<std::size_t>(step)];
            if (s.show != NoLamp)
                setVisible(s.show, true);
            for (const qint8 lamp : s.hide) {
                if (lamp != NoLamp)
                    setVisible(lamp, false);
            }
        }
        ++step;
        if (step >= static_cast<int>(N))
            step = 0;
    }
};
