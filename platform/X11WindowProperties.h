#pragma once

#include <QtGlobal>
#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QIcon;
class QWindow;

// A top-level X11 window's icon and caption, sent without the toolkit's
// per-call work and without the echo.
//
// The toolkit turns an icon into its property data anew at every call
// (each size drawn, converted and copied); here the data of an icon is made
// the first time it is seen, the same data the toolkit makes, and sent as
// it is afterwards. And the toolkit listens to every property of its
// windows, so each change of our own came back to us as an event that woke
// its event thread and then the user-interface thread: here the window
// stops listening for the changes we make, with the server grabbed so that
// no other program's change (the window manager's state) slips by unheard.
class X11WindowProperties {
public:
    // None unless the toolkit runs on X11.
    static std::unique_ptr<X11WindowProperties> create();

    // Shows |icon| as the window's icon, as the toolkit would show it.
    // The toolkit's own idea of the window's icon stays as it was.
    void setIcon(QWindow &window, const QIcon &icon);
    // Runs |change|, the toolkit's change of the window's properties (its
    // caption, say), without hearing the window's echo of it.
    void quietly(QWindow &window, const std::function<void()> &change);

private:
    X11WindowProperties(xcb_connection_t *connection, xcb_atom_t netWmIcon);
    const std::vector<quint32> &iconData(const QIcon &icon);
    uint32_t eventMask(xcb_window_t window);

    xcb_connection_t *m_connection;
    xcb_atom_t m_netWmIcon;
    // By the icon's cache key; a handful of frames, searched in order.
    std::vector<std::pair<qint64, std::vector<quint32>>> m_icons;
    // The event masks the toolkit gave its windows, asked once each.
    std::vector<std::pair<xcb_window_t, uint32_t>> m_masks;
};
