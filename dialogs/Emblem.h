#pragma once

#include "assets/Images.h"
#include "model/LampStep.h"

#include <QImage>

// The about box's emblem: eleven frames, one red dot swinging along the arc,
// forth and back without resting at the ends.
namespace Emblem {

inline constexpr int FrameCount = Images::FrameCount;
inline constexpr int FrameSize = 41; // pixels, square; the pictures are stretched to it
inline constexpr int Interval = 100; // ms

inline constexpr qint8 N = LampStep::NoLamp;

// The frame shown runs 0, 1, ..., 10, 9, ..., 1 and starts again at 0.
inline constexpr std::array<LampStep, 20> Steps{{
    {0, {1, 2}}, {1, {0, N}}, {2, {1, 0}}, {3, {2, 1}},  {4, {3, 2}},  {5, {4, 3}},  {6, {5, 4}},
    {7, {6, 5}}, {8, {7, 6}}, {9, {8, 7}}, {10, {9, 8}}, {9, {10, N}}, {8, {9, 10}}, {7, {8, 9}},
    {6, {7, 8}}, {5, {6, 7}}, {4, {5, 6}}, {3, {4, 5}},  {2, {3, 4}},  {1, {2, 3}},
}};

// |frame| stretched to |pixels| screen pixels: each pixel of the picture
// becomes a block of whole pixels (at 41 from 32, most one pixel wide and
// some two), taking its colour unmixed.
inline QImage stretched(const QImage &frame, QSize pixels)
{
    return frame.scaled(pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace Emblem
