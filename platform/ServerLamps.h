#pragma once

#include <QImage>
#include <QRect>
#include <functional>
#include <memory>

class QWidget;

// Lamps the display server draws by itself: small windows inside a
// top-level window, whose background is the lamp picture while lit and
// black while dark. Switching a lamp costs one request to the server and
// no painting by the program, no image sent and no answer waited for.
class ServerLamps {
public:
    // The picture of a lit lamp of the given size, already on black.
    using Picture = std::function<QImage(QSize)>;

    virtual ~ServerLamps() = default;

    // Lamps in window, which must have its native window already; none
    // where the window system cannot draw them so (the caller then paints
    // the lamps itself).
    static std::unique_ptr<ServerLamps> create(QWidget &window, int count, Picture picture);

    // Places are in the top-level window's coordinates; an empty place
    // shows nothing.
    virtual void setPlace(int lamp, const QRect &place) = 0;
    virtual void setLit(int lamp, bool lit) = 0;
    // Shows or hides all lamps, as their panel is shown or hidden; hidden
    // lamps cost the server nothing when switched.
    virtual void setShown(bool shown) = 0;
    // Whether their window is on the screen (not minimized). Unseen lamps
    // are not drawn either, but the window system shows them again with
    // their window, with the lamp lit then.
    virtual void setWindowSeen(bool seen) = 0;
    // The window they were in is gone, and its lamps with it.
    virtual void release() = 0;
};
