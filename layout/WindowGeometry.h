#pragma once

#include <QSize>
#include <QSizeF>

class QWidget;

// The clock's window sizes are outer sizes: frame, title bar and menu bar
// included, as a Windows window counts them. Here the frame and title bar
// belong to the window manager, whose sizes we neither know nor control. So
// an outer size is mapped to the area below our menu bar by the allowance
// those outer sizes were made with: 8 pixels of width (two 4-pixel borders)
// and 46 pixels of height (borders, title bar and one row of menu). The
// widget is then that area plus the height our own menu bar really takes.
// Controls laid out for a given outer size therefore always fit, whatever
// the frame around them.
namespace WindowGeometry {

inline constexpr int NonClientWidth = 8;
inline constexpr int NonClientHeight = 46;

// The area below the menu bar for an outer size, in pixels.
QSize clientSizeForOuter(QSizeF outer);

// Gives |window| the outer size |outer| (pixels, rounded to whole pixels)
// and keeps the user from resizing it.
void setOuterSize(QWidget *window, QSizeF outer);

// The outer size |window| has now, in pixels.
QSize outerSize(const QWidget *window);

} // namespace WindowGeometry
