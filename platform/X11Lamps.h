#pragma once

#include "platform/ServerLamps.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <xcb/xcb.h>

#include <vector>

// The lamps as child windows of an X11 window, each with a black
// background. A lit lamp is one copy from a pixmap of the lamp picture that
// the server keeps, a dark one a black fill: one request a lamp. Each
// window has a GC of its own, so the server need not work out again where
// it may draw for every request. The server blacks out whatever it uncovers
// by itself and tells of it, and a lit lamp is copied again then.
class X11Lamps : public ServerLamps, private QAbstractNativeEventFilter {
public:
    // None unless the server takes the pictures as 32-bit pixels in the
    // toolkit's own order (true colour, depth 24, this machine's byte order).
    static std::unique_ptr<X11Lamps> create(QWidget &window, int count, Picture picture);
    ~X11Lamps() override;

    void setPlace(int lamp, const QRect &place) override;
    void setLit(int lamp, bool lit) override;
    void setShown(bool shown) override;
    void release() override;

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    struct Window {
        xcb_window_t id = 0;
        xcb_gcontext_t gc = 0;
        QRect place;
        bool lit = false;
    };
    struct Pixmap {
        QSize size;
        xcb_pixmap_t id = 0;
    };

    X11Lamps(xcb_connection_t *connection, xcb_window_t parent, const xcb_screen_t &screen,
             Picture picture);
    xcb_pixmap_t pixmap(QSize size);
    void paint(const Window &window);

    xcb_connection_t *m_connection;
    xcb_window_t m_parent;
    // For sending the pictures.
    xcb_gcontext_t m_gc = 0;
    uint32_t m_black;
    uint8_t m_depth;
    Picture m_picture;
    std::vector<Window> m_windows;
    std::vector<Pixmap> m_pixmaps;
    bool m_shown = true;
    bool m_unsent = false;
    QMetaObject::Connection m_flushing;
};
