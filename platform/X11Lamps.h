#pragma once

#include "platform/ServerLamps.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

class QSocketNotifier;
#include <xcb/xcb.h>

#include <memory>
#include <vector>

// The lamps as one child window of an X11 window, shaped to the lamps'
// places so that nothing between them is covered, with a black background.
// After a step of the swing (one lamp goes out, its neighbour lights) the
// lamps are drawn by one request: a copy from a picture of the lit lamp
// and its neighbours that the server keeps, which the shape clips to the
// lamps. Any other change is one black fill for the lamps that went out
// and one copy for each that lit. The server blacks out whatever it
// uncovers by itself and tells of it, and the lit lamps there are copied
// again then. The lamps' window is kept above the parent's other children
// (see watchSiblings). What is drawn goes to the server when the event
// loop is about to wait.
class X11Lamps : public ServerLamps, private QAbstractNativeEventFilter {
public:
    // None unless the server takes the pictures as 32-bit pixels in the
    // toolkit's own order (true colour, depth 24, this machine's byte order).
    static std::unique_ptr<X11Lamps> create(QWidget &window, int count, Picture picture);
    ~X11Lamps() override;

    void setPlace(int lamp, const QRect &place) override;
    void setLit(int lamp, bool lit) override;
    void setShown(bool shown) override;
    void setWindowSeen(bool seen) override;
    void release() override;

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void watchSiblings();
    void stopWatching();
    void siblingsChanged();

    struct Lamp {
        QRect place; // in the parent's coordinates; empty: not shown
        bool lit = false;
        bool drawn = false; // lit as the server shows it
    };
    struct Pixmap {
        QSize size;
        xcb_pixmap_t id = 0;
    };

    X11Lamps(xcb_connection_t *connection, xcb_window_t parent, const xcb_screen_t &screen,
             Picture picture);
    xcb_pixmap_t lampPicture(QSize size);
    xcb_pixmap_t neighbourhood(int lamp);
    QRect neighbourhoodArea(int lamp) const;
    void copyToWindow(xcb_pixmap_t picture, QPoint pictureAt, const QRect &area);
    void send();
    void sendWhenSettled();
    void countLit(const Lamp &lamp, int sign);
    void layOut();
    void dropNeighbourhoods();

    xcb_connection_t *m_connection;
    xcb_window_t m_parent;
    // Black foreground, no exposure events: for the pictures and the window.
    xcb_gcontext_t m_gc = 0;
    xcb_gcontext_t m_windowGc = 0;
    uint32_t m_black;
    uint8_t m_depth;
    Picture m_picture;
    std::vector<Lamp> m_lamps;
    // How many of them are lit and have a place.
    int m_litShown = 0;
    // Lamp pictures by size, and each lamp lit beside its dark neighbours.
    std::vector<Pixmap> m_pixmaps;
    std::vector<xcb_pixmap_t> m_neighbourhoods;
    xcb_window_t m_window = 0;
    QRect m_area; // the window's, in the parent's coordinates
    bool m_shown = true;
    bool m_seen = true;
    bool m_placesChanged = false;
    bool m_changed = false;
    bool m_unsent = false;
    QMetaObject::Connection m_sending;
    // The lamps' own connection, told of the parent's other children.
    xcb_connection_t *m_watch = nullptr;
    std::unique_ptr<QSocketNotifier> m_watchNotifier;
};
