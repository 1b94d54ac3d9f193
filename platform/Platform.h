#pragma once

// Process set-up that has to happen before QApplication exists.
namespace Platform {

// Staying on top and placing a window need X11: on a Wayland session with
// XWayland, and no platform chosen by the user, run on X11.
void choosePlatformPlugin();

} // namespace Platform
