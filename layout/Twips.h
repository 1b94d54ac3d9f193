#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// The windows were laid out in twips, 1/1440 inch: 15 to a pixel at 96 dots
// per inch. Every conversion between the two goes through here.
namespace Twips {

inline constexpr int PerPixel = 15;

// Whole twips of a laid-out place, in whole pixels (the remainder dropped).
constexpr int toPixels(int twips)
{
    return twips / PerPixel;
}

constexpr QPoint point(int left, int top)
{
    return QPoint(toPixels(left), toPixels(top));
}

constexpr QSize size(int width, int height)
{
    return QSize(toPixels(width), toPixels(height));
}

// A place given in twips, in pixels.
constexpr QRect rect(int left, int top, int width, int height)
{
    return QRect(point(left, top), size(width, height));
}

// A window's geometry as a number of twips, and back: exact, not rounded.
constexpr double fromPixels(double pixels)
{
    return pixels * PerPixel;
}

constexpr double toPixelsExact(double twips)
{
    return twips / PerPixel;
}

} // namespace Twips
