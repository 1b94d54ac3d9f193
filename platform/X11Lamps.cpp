#include "platform/X11Lamps.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <QtEndian>

#include <xcb/shape.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The screen of the root window, and whether its pixels are 32-bit words
// of 0x00RRGGBB in the server's byte order as this machine writes them.
const xcb_screen_t *usableScreen(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const uint8_t ownOrder = QSysInfo::ByteOrder == QSysInfo::LittleEndian
                                 ? XCB_IMAGE_ORDER_LSB_FIRST
                                 : XCB_IMAGE_ORDER_MSB_FIRST;
    if (setup->image_byte_order != ownOrder)
        return nullptr;
    const xcb_screen_t *screen = nullptr;
    for (auto it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it)) {
        if (it.data->root == root)
            screen = it.data;
    }
    if (!screen || screen->root_depth != 24)
        return nullptr;
    bool format = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == 24)
            format = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    }
    if (!format)
        return nullptr;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem;
         xcb_depth_next(&depths)) {
        for (auto it = xcb_depth_visuals_iterator(depths.data); it.rem; xcb_visualtype_next(&it)) {
            if (it.data->visual_id == screen->root_visual)
                return it.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR
                               && it.data->red_mask == 0xff0000u && it.data->green_mask == 0xff00u
                               && it.data->blue_mask == 0xffu
                           ? screen
                           : nullptr;
        }
    }
    return nullptr;
}

} // namespace

std::unique_ptr<X11Lamps> X11Lamps::create(QWidget &window, int count, Picture picture)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Places are in the window's own pixels: a scaled window paints instead.
    if (!x11 || !x11->connection() || !window.internalWinId() || window.devicePixelRatioF() != 1.0)
        return nullptr;
    xcb_connection_t *connection = x11->connection();
    const auto parent = static_cast<xcb_window_t>(window.internalWinId());

    // The one question asked of the server, once: the window's depth and
    // root, so the lamps match it.
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, parent), nullptr);
    if (!geometry)
        return nullptr;
    const uint8_t depth = geometry->depth;
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    const xcb_screen_t *screen = usableScreen(connection, root);
    if (!screen || depth != screen->root_depth)
        return nullptr;
    // The toolkit has asked for the extension already: no question here.
    const xcb_query_extension_reply_t *shape = xcb_get_extension_data(connection, &xcb_shape_id);
    if (!shape || !shape->present)
        return nullptr;

    std::unique_ptr<X11Lamps> lamps(new X11Lamps(connection, parent, *screen, std::move(picture)));
    lamps->m_lamps.resize(static_cast<std::size_t>(count));
    lamps->m_neighbourhoods.resize(static_cast<std::size_t>(count));
    return lamps;
}

namespace {

xcb_rectangle_t rectangle(const QRect &r, QPoint origin = {})
{
    return {static_cast<int16_t>(r.x() - origin.x()), static_cast<int16_t>(r.y() - origin.y()),
            static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height())};
}

} // namespace

X11Lamps::X11Lamps(xcb_connection_t *connection, xcb_window_t parent, const xcb_screen_t &screen,
                   Picture picture)
    : m_connection(connection)
    , m_parent(parent)
    , m_black(screen.black_pixel)
    , m_depth(screen.root_depth)
    , m_picture(std::move(picture))
{
    // What is left is sent when the event loop is about to wait, and all
    // of it goes then: one write to the server for a step.
    m_sending = QObject::connect(QAbstractEventDispatcher::instance(),
                                 &QAbstractEventDispatcher::aboutToBlock, [this] {
                                     send();
                                     if (m_unsent)
                                         xcb_flush(m_connection);
                                     m_unsent = false;
                                 });
    // Uncovered lamps are told of as the clock's own windows are; the
    // filter takes itself out again when the lamps go.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Lamps::~X11Lamps()
{
    stopWatching();
    QObject::disconnect(m_sending);
    if (m_window)
        xcb_destroy_window(m_connection, m_window);
    if (m_windowGc)
        xcb_free_gc(m_connection, m_windowGc);
    dropNeighbourhoods();
    for (const Pixmap &pixmap : m_pixmaps)
        xcb_free_pixmap(m_connection, pixmap.id);
    if (m_gc)
        xcb_free_gc(m_connection, m_gc);
    xcb_flush(m_connection);
}

xcb_pixmap_t X11Lamps::lampPicture(QSize size)
{
    for (const Pixmap &pixmap : m_pixmaps) {
        if (pixmap.size == size)
            return pixmap.id;
    }
    const QImage image = m_picture(size).convertToFormat(QImage::Format_RGB32);
    const xcb_pixmap_t id = xcb_generate_id(m_connection);
    xcb_create_pixmap(m_connection, m_depth, id, m_parent, static_cast<uint16_t>(size.width()),
                      static_cast<uint16_t>(size.height()));
    if (!m_gc) {
        m_gc = xcb_generate_id(m_connection);
        const uint32_t values[] = {m_black, 0};
        xcb_create_gc(m_connection, m_gc, id, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                      values);
    }
    // Rows of 32-bit pixels, as the server pads them.
    for (int y = 0; y < image.height(); ++y)
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, m_gc,
                      static_cast<uint16_t>(image.width()), 1, 0, static_cast<int16_t>(y), 0,
                      m_depth, static_cast<uint32_t>(image.width()) * 4u, image.constScanLine(y));
    m_pixmaps.push_back({size, id});
    return id;
}

// The lamp and its neighbours in the swing, in the parent's coordinates.
QRect X11Lamps::neighbourhoodArea(int lamp) const
{
    QRect area;
    for (int i = std::max(lamp - 1, 0); i <= std::min(lamp + 1, int(m_lamps.size()) - 1); ++i)
        area |= m_lamps[static_cast<std::size_t>(i)].place;
    return area;
}

xcb_pixmap_t X11Lamps::neighbourhood(int lamp)
{
    xcb_pixmap_t &id = m_neighbourhoods[static_cast<std::size_t>(lamp)];
    if (id)
        return id;
    const QRect area = neighbourhoodArea(lamp);
    const QRect place = m_lamps[static_cast<std::size_t>(lamp)].place;
    const xcb_pixmap_t picture = lampPicture(place.size());
    id = xcb_generate_id(m_connection);
    xcb_create_pixmap(m_connection, m_depth, id, m_parent, static_cast<uint16_t>(area.width()),
                      static_cast<uint16_t>(area.height()));
    const xcb_rectangle_t all = rectangle(area, area.topLeft());
    xcb_poly_fill_rectangle(m_connection, id, m_gc, 1, &all);
    xcb_copy_area(m_connection, picture, id, m_gc, 0, 0, static_cast<int16_t>(place.x() - area.x()),
                  static_cast<int16_t>(place.y() - area.y()), static_cast<uint16_t>(place.width()),
                  static_cast<uint16_t>(place.height()));
    return id;
}

void X11Lamps::dropNeighbourhoods()
{
    for (xcb_pixmap_t &id : m_neighbourhoods) {
        if (id)
            xcb_free_pixmap(m_connection, id);
        id = 0;
    }
}

// The window over all lamps, shaped to their places, cleared black.
void X11Lamps::layOut()
{
    m_placesChanged = false;
    dropNeighbourhoods();
    QRect area;
    std::vector<xcb_rectangle_t> shape;
    for (const Lamp &lamp : m_lamps)
        area |= lamp.place;
    for (Lamp &lamp : m_lamps) {
        lamp.drawn = false;
        if (!lamp.place.isEmpty())
            shape.push_back(rectangle(lamp.place, area.topLeft()));
    }
    m_area = area;
    if (area.isEmpty()) {
        if (m_window)
            xcb_unmap_window(m_connection, m_window);
        return;
    }
    if (!m_window) {
        m_window = xcb_generate_id(m_connection);
        // Only exposures are asked for: clicks go on to the clock's window.
        const uint32_t values[] = {m_black, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_parent,
                          static_cast<int16_t>(area.x()), static_cast<int16_t>(area.y()),
                          static_cast<uint16_t>(area.width()), static_cast<uint16_t>(area.height()),
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        m_windowGc = xcb_generate_id(m_connection);
        const uint32_t gcValues[] = {m_black, 0};
        xcb_create_gc(m_connection, m_windowGc, m_window,
                      XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, gcValues);
        watchSiblings();
    } else {
        const uint32_t values[] = {static_cast<uint32_t>(area.x()), static_cast<uint32_t>(area.y()),
                                   static_cast<uint32_t>(area.width()),
                                   static_cast<uint32_t>(area.height())};
        xcb_configure_window(m_connection, m_window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                                 | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
    }
    xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                         XCB_CLIP_ORDERING_UNSORTED, m_window, 0, 0,
                         static_cast<uint32_t>(shape.size()), shape.data());
    // No lamp is drawn now: the lit ones are copied below.
    xcb_clear_area(m_connection, 0, m_window, 0, 0, 0, 0);
    if (m_shown)
        xcb_map_window(m_connection, m_window);
}

void X11Lamps::send()
{
    if (!m_changed)
        return;
    m_changed = false;
    if (m_placesChanged) {
        layOut();
        m_unsent = true;
    }
    // A minimized window's lamps are brought up to date when it shows.
    if (!m_window || !m_shown || !m_seen || m_area.isEmpty())
        return;
    int lit = -1;
    int litCount = 0;
    QRect changed;
    for (int i = 0; i < int(m_lamps.size()); ++i) {
        const Lamp &lamp = m_lamps[static_cast<std::size_t>(i)];
        if (lamp.place.isEmpty())
            continue;
        if (lamp.lit) {
            lit = i;
            ++litCount;
        }
        if (lamp.lit != lamp.drawn)
            changed |= lamp.place;
    }
    if (changed.isEmpty())
        return;
    // Only lamps that were drawn are flushed.
    m_unsent = true;
    const QPoint origin = m_area.topLeft();
    const QRect around = litCount == 1 ? neighbourhoodArea(lit) : QRect();
    if (around.contains(changed)) {
        // A step: the lamp lit beside its dark neighbours, as much of it
        // as changed. The shape keeps the copy to the lamps.
        copyToWindow(neighbourhood(lit), around.topLeft(), changed);
    } else {
        std::vector<xcb_rectangle_t> dark;
        for (const Lamp &lamp : m_lamps) {
            if (!lamp.place.isEmpty() && lamp.drawn && !lamp.lit)
                dark.push_back(rectangle(lamp.place, origin));
        }
        if (!dark.empty())
            xcb_poly_fill_rectangle(m_connection, m_window, m_windowGc,
                                    static_cast<uint32_t>(dark.size()), dark.data());
        for (const Lamp &lamp : m_lamps) {
            if (!lamp.place.isEmpty() && lamp.lit && !lamp.drawn)
                copyToWindow(lampPicture(lamp.place.size()), lamp.place.topLeft(), lamp.place);
        }
    }
    for (Lamp &lamp : m_lamps)
        lamp.drawn = lamp.lit;
}

// Copies |area| (in the parent's coordinates) into the lamps' window from
// |picture|, whose top left lies at |pictureAt| in the parent.
void X11Lamps::copyToWindow(xcb_pixmap_t picture, QPoint pictureAt, const QRect &area)
{
    xcb_copy_area(
        m_connection, picture, m_window, m_windowGc, static_cast<int16_t>(area.x() - pictureAt.x()),
        static_cast<int16_t>(area.y() - pictureAt.y()), static_cast<int16_t>(area.x() - m_area.x()),
        static_cast<int16_t>(area.y() - m_area.y()), static_cast<uint16_t>(area.width()),
        static_cast<uint16_t>(area.height()));
}

// Between the two halves of a step two lamps are lit: the step is sent
// when its second half comes, anything else at once.
void X11Lamps::sendWhenSettled()
{
    if (m_litShown <= 1)
        send();
}

// Counts |lamp| among the lit lamps that have a place, or no longer.
void X11Lamps::countLit(const Lamp &lamp, int sign)
{
    if (lamp.lit && !lamp.place.isEmpty())
        m_litShown += sign;
}

// cppcheck-suppress unusedFunction ; the toolkit calls it for each X event
bool X11Lamps::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_EXPOSE)
        return false;
    const auto *expose = static_cast<const xcb_expose_event_t *>(message);
    if (!m_window || expose->window != m_window)
        return false;
    // The server has already blacked out the part it uncovered. A lamp
    // uncovered whole is drawn as it is now, seen or not: so a window shown
    // again (from minimized, say) has the lit lamp in its first frame.
    const QRect uncovered =
        QRect(expose->x, expose->y, expose->width, expose->height).translated(m_area.topLeft());
    for (Lamp &lamp : m_lamps) {
        const QRect part = lamp.place & uncovered;
        if (part.isEmpty())
            continue;
        if (part == lamp.place)
            lamp.drawn = lamp.lit;
        if (!lamp.drawn)
            continue;
        copyToWindow(lampPicture(lamp.place.size()), lamp.place.topLeft(), part);
        m_unsent = true;
    }
    return true;
}

void X11Lamps::setPlace(int lamp, const QRect &place)
{
    Lamp &it = m_lamps.at(static_cast<std::size_t>(lamp));
    const QRect shown = place.isEmpty() ? QRect() : place;
    if (shown == it.place)
        return;
    countLit(it, -1);
    it.place = shown;
    countLit(it, +1);
    m_placesChanged = true;
    m_changed = true;
    sendWhenSettled();
}

void X11Lamps::setLit(int lamp, bool lit)
{
    Lamp &it = m_lamps.at(static_cast<std::size_t>(lamp));
    if (lit == it.lit)
        return;
    countLit(it, -1);
    it.lit = lit;
    countLit(it, +1);
    m_changed = true;
    sendWhenSettled();
}

void X11Lamps::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    m_changed = true;
    if (m_window && !m_area.isEmpty()) {
        // A mapped window is told of as exposed, and its lit lamps drawn.
        m_unsent = true;
        if (shown) {
            xcb_map_window(m_connection, m_window);
        } else {
            xcb_unmap_window(m_connection, m_window);
            for (Lamp &lamp : m_lamps)
                lamp.drawn = false;
        }
    }
    sendWhenSettled();
}

// A child window made later lies above the lamps' window: the toolkit
// makes one for every widget that turns native (and turns them native by
// the dozen: one winId() of a dialog made every child of the clock native),
// and restacks them. The parent tells of each child made, shown, moved or
// restacked, and the lamps go back to the top. It tells a connection of
// the lamps' own: what a client asks of a window is that client's, and the
// toolkit sets the events it wants of its windows again whenever their
// flags change (the clock's always-on-top does), which would drop ours.
void X11Lamps::watchSiblings()
{
    m_watch = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_watch)) {
        xcb_disconnect(m_watch);
        m_watch = nullptr;
        return;
    }
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_watch, m_parent, XCB_CW_EVENT_MASK, &events);
    xcb_flush(m_watch);
    m_watchNotifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_watch), QSocketNotifier::Read);
    QObject::connect(m_watchNotifier.get(), &QSocketNotifier::activated,
                     [this] { siblingsChanged(); });
}

void X11Lamps::stopWatching()
{
    m_watchNotifier.reset();
    if (m_watch)
        xcb_disconnect(m_watch);
    m_watch = nullptr;
}

void X11Lamps::siblingsChanged()
{
    bool raise = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_watch)) {
        xcb_window_t child = 0;
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY:
            child = reinterpret_cast<xcb_create_notify_event_t *>(event)->window;
            break;
        case XCB_MAP_NOTIFY:
            child = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
            break;
        case XCB_CONFIGURE_NOTIFY:
            child = reinterpret_cast<xcb_configure_notify_event_t *>(event)->window;
            break;
        case XCB_CIRCULATE_NOTIFY:
            child = reinterpret_cast<xcb_circulate_notify_event_t *>(event)->window;
            break;
        case XCB_REPARENT_NOTIFY: {
            const auto *reparent = reinterpret_cast<xcb_reparent_notify_event_t *>(event);
            if (reparent->parent == m_parent)
                child = reparent->window;
            break;
        }
        default:
            break;
        }
        // The lamps' own window moving tells of itself only.
        raise = raise || (child && child != m_window);
        std::free(event);
    }
    if (xcb_connection_has_error(m_watch)) {
        stopWatching();
        return;
    }
    if (raise && m_window) {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        m_unsent = true;
    }
}

void X11Lamps::setWindowSeen(bool seen)
{
    if (seen == m_seen)
        return;
    // The lamps' window stays mapped. Where the server lost what it showed
    // (its window unmapped), it tells of it, and the lamps lit then are
    // drawn at once; what it kept is as drawn, and the steps since are
    // drawn now.
    m_seen = seen;
    m_changed = true;
    sendWhenSettled();
}

void X11Lamps::release()
{
    stopWatching();
    // The window went with its parent; the pixmaps stay the connection's.
    if (m_windowGc)
        xcb_free_gc(m_connection, m_windowGc);
    m_windowGc = 0;
    m_window = 0;
    m_area = {};
    for (Lamp &lamp : m_lamps)
        lamp = {};
    m_litShown = 0;
}
