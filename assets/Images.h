#pragma once

#include <QPixmap>

// The pictures of the clock's windows, compiled into the programs.
namespace Images {

inline constexpr int FrameCount = 11;

// A solid red disc on black, 32 x 32.
QPixmap lamp();
// The product's lettering with all eleven dots of the arc: the window icon.
QPixmap icon();
// Frame n (0 to 10): the lettering with dot n of the arc alone, counted from
// the left end. The frames of the minimized icon and of the about box emblem.
QPixmap frame(int n);

} // namespace Images
