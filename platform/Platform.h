#pragma once

#include <memory>

class QApplication;
class QString;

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

// The application object. Where no display can be opened, the toolkit
// would abort (status 134) with advice to reinstall; instead this says on
// one line which display could not be opened and what chooses it, and ends
// the program with status 1. |program| names the program in that line;
// |platformOption| says whether it takes --platform. The toolkit's own
// messages while it starts are held back and shown only when it started.
std::unique_ptr<QApplication> openApplication(const QString &program, bool platformOption,
                                              int &argc, char **argv);

// Menus, message boxes and the toolkit's own texts (standard buttons, the
// file dialog) in Japanese, in the face of the programs' own texts: the
// desktop's default face has no Japanese glyphs, and a second face loaded
// just for them costs memory and start-up time.
void useJapaneseTexts(QApplication &app);

} // namespace Platform
