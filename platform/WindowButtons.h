#pragma once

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

// From now on, every window of the programs' own (one whose flags say what
// its title bar holds: Qt::CustomizeWindowHint) asks for its buttons as
// above, as its native window is made. Called once, with the application
// object; does nothing a second time, nor on a platform without such hints.
void followEveryWindow();

} // namespace WindowButtons
