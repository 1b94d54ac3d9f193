#pragma once

class QWidget;

// The buttons of a window's title bar, asked of the window manager in the
// form window managers honour. Qt withholds only the functions a window's
// flags leave out; many window managers draw their buttons from the
// decorations, so both are given here: a border and a title always, the
// window menu, minimize, maximize and close only where the window's flags
// name them, and resizing only where its size may change.
//
// Some window managers keep minimize and close whatever a window asks
// (openbox among them); the windows handle both as their users expect.
namespace WindowButtons {

// Applies the window's flags as above. Creates the native window when it
// does not exist yet; does nothing on a platform without such hints.
void requestFromFlags(QWidget *window);

} // namespace WindowButtons
