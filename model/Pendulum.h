#pragma once

#include "model/LampStep.h"
#include "settings/SettingKey.h"

#include <QPoint>

// The ten lamps of the pendulum and the 20-step swing that lights them.
namespace Pendulum {

inline constexpr int LampCount = 10;
inline constexpr int LampSize = 17; // pixels, square

// Places in the normal layout, pixels from the window's top left. The arc is
// symmetric: lamps 0 and 9 are its high ends, 4 and 5 its lowest point.
inline constexpr std::array<QPoint, LampCount> LampPlaces{{
    {8, 96},
    {16, 120},
    {32, 144},
    {64, 168},
    {112, 184},
    {160, 184},
    {208, 168},
    {240, 144},
    {256, 120},
    {264, 96},
}};

inline constexpr qint8 N = LampStep::NoLamp;

// The light runs 0, 1, ..., 9, rests at 9, runs back to 0 and rests there
// with step 0 of the next swing. Exactly one lamp is lit after every step.
inline constexpr std::array<LampStep, 20> Steps{{
    {0, {1, N}}, {1, {0, N}}, {2, {1, 0}}, {3, {2, 1}}, {4, {3, 2}}, {5, {4, 3}}, {6, {5, 4}},
    {7, {6, 5}}, {8, {7, 6}}, {9, {8, 7}}, {N, {8, N}}, {8, {9, N}}, {7, {8, 9}}, {6, {7, 8}},
    {5, {6, 7}}, {4, {5, 6}}, {3, {4, 5}}, {2, {3, 4}}, {1, {2, 3}}, {0, {1, 2}},
}};

// The step in ms, as the store's key for it has them.
inline constexpr int DefaultInterval = Keys::KivInterval.numberDefault;
inline constexpr int MinInterval = Keys::KivInterval.min;
inline constexpr int MaxInterval = Keys::KivInterval.max;

} // namespace Pendulum
