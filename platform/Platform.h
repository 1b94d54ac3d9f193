#pragma once

class QApplication;

// Process set-up around QApplication.
namespace Platform {

// Staying on top and placing a window need X11: on a Wayland session with
// XWayland, and no platform chosen by the user, run on X11.
void choosePlatformPlugin();

// Menus, message boxes and the toolkit's own texts (standard buttons, the
// file dialog) in Japanese, in the face of the programs' own texts: the
// desktop's default face has no Japanese glyphs, and a second face loaded
// just for them costs memory and start-up time.
void useJapaneseTexts(QApplication &app);

} // namespace Platform
