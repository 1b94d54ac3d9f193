#pragma once

#include <QRect>

// The windows were laid out in twips, 1/1440 inch: 15 to a pixel at 96 dots
// per inch.
namespace Twips {

inline constexpr int PerPixel = 15;

constexpr int toPixels(int twips)
{
    return twips / PerPixel;
}

// A place given in twips, in pixels.
constexpr QRect rect(int left, int top, int width, int height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

} // namespace Twips
