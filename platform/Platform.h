#pragma once

class QApplication;

// Process set-up around QApplication.
namespace Platform {

// Staying on top and placing a window need X11: on a Wayland session with
// XWayland, and no platform chosen by the user, run on X11.
void choosePlatformPlugin();

// Before the application object exists: the clock's small, frequent
// updates go to the X server as plain images rather than through shared
// memory, whose every update the toolkit follows with a round trip
// (unless the user chose with QT_XCB_NO_MITSHM); and the menu bar stays in
// the window, where the layout counts on it, with no look on the session
// bus for a global menu.
void tuneToolkit();

// Menus, message boxes and the toolkit's own texts (standard buttons, the
// file dialog) in Japanese, in the face of the programs' own texts: the
// desktop's default face has no Japanese glyphs, and a second face loaded
// just for them costs memory and start-up time.
void useJapaneseTexts(QApplication &app);

} // namespace Platform
