#include "platform/X11Lamps.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QtEndian>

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

    std::unique_ptr<X11Lamps> lamps(new X11Lamps(connection, parent, *screen, std::move(picture)));
    lamps->m_windows.resize(static_cast<std::size_t>(count));
    return lamps;
}

X11Lamps::X11Lamps(xcb_connection_t *connection, xcb_window_t parent, const xcb_screen_t &screen,
                   Picture picture)
    : m_connection(connection)
    , m_parent(parent)
    , m_black(screen.black_pixel)
    , m_depth(screen.root_depth)
    , m_picture(std::move(picture))
{
    // Switched lamps are sent when the event loop is about to wait: one
    // write to the server for both lamps of a step.
    m_flushing = QObject::connect(QAbstractEventDispatcher::instance(),
                                  &QAbstractEventDispatcher::aboutToBlock, [this] {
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
    QObject::disconnect(m_flushing);
    for (const Window &window : m_windows) {
        if (window.id)
            xcb_destroy_window(m_connection, window.id);
        if (window.gc)
            xcb_free_gc(m_connection, window.gc);
    }
    for (const Pixmap &pixmap : m_pixmaps)
        xcb_free_pixmap(m_connection, pixmap.id);
    if (m_gc)
        xcb_free_gc(m_connection, m_gc);
    xcb_flush(m_connection);
}

xcb_pixmap_t X11Lamps::pixmap(QSize size)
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
        xcb_create_gc(m_connection, m_gc, id, 0, nullptr);
    }
    // Rows of 32-bit pixels, as the server pads them.
    for (int y = 0; y < image.height(); ++y)
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, m_gc,
                      static_cast<uint16_t>(image.width()), 1, 0, static_cast<int16_t>(y), 0,
                      m_depth, static_cast<uint32_t>(image.width()) * 4u, image.constScanLine(y));
    m_pixmaps.push_back({size, id});
    return id;
}

void X11Lamps::paint(const Window &window)
{
    if (window.lit) {
        const xcb_pixmap_t picture = pixmap(window.place.size());
        xcb_copy_area(m_connection, picture, window.id, window.gc, 0, 0, 0, 0,
                      static_cast<uint16_t>(window.place.width()),
                      static_cast<uint16_t>(window.place.height()));
    } else {
        const xcb_rectangle_t all{0, 0, static_cast<uint16_t>(window.place.width()),
                                  static_cast<uint16_t>(window.place.height())};
        xcb_poly_fill_rectangle(m_connection, window.id, window.gc, 1, &all);
    }
}

bool X11Lamps::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_EXPOSE)
        return false;
    const auto *expose = static_cast<const xcb_expose_event_t *>(message);
    for (const Window &window : m_windows) {
        if (!window.id || window.id != expose->window)
            continue;
        // The server has already blacked out the part it uncovered.
        if (window.lit && m_shown) {
            const xcb_pixmap_t picture = pixmap(window.place.size());
            xcb_copy_area(m_connection, picture, window.id, window.gc,
                          static_cast<int16_t>(expose->x), static_cast<int16_t>(expose->y),
                          static_cast<int16_t>(expose->x), static_cast<int16_t>(expose->y),
                          expose->width, expose->height);
            m_unsent = true;
        }
        return true;
    }
    return false;
}

void X11Lamps::setPlace(int lamp, const QRect &place)
{
    Window &window = m_windows.at(static_cast<std::size_t>(lamp));
    if (place == window.place)
        return;
    window.place = place;
    if (place.isEmpty()) {
        if (window.id)
            xcb_unmap_window(m_connection, window.id);
        xcb_flush(m_connection);
        return;
    }
    if (!window.id) {
        window.id = xcb_generate_id(m_connection);
        // Only exposures are asked for: clicks go on to the clock's window.
        // A lit lamp is drawn when the server tells it was mapped.
        const uint32_t values[] = {m_black, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window.id, m_parent,
                          static_cast<int16_t>(place.x()), static_cast<int16_t>(place.y()),
                          static_cast<uint16_t>(place.width()),
                          static_cast<uint16_t>(place.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        // Black fills; the copies ask for no word of them back.
        window.gc = xcb_generate_id(m_connection);
        const uint32_t gcValues[] = {m_black, 0};
        xcb_create_gc(m_connection, window.gc, window.id,
                      XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, gcValues);
    } else {
        const uint32_t values[] = {
            static_cast<uint32_t>(place.x()), static_cast<uint32_t>(place.y()),
            static_cast<uint32_t>(place.width()), static_cast<uint32_t>(place.height())};
        // A lamp that grows or shrinks is blacked out and told of again.
        xcb_configure_window(m_connection, window.id,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                                 | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
    }
    if (m_shown)
        xcb_map_window(m_connection, window.id);
    xcb_flush(m_connection);
}

void X11Lamps::setLit(int lamp, bool lit)
{
    Window &window = m_windows.at(static_cast<std::size_t>(lamp));
    if (lit == window.lit)
        return;
    window.lit = lit;
    // A minimized window's lamps are brought up to date when it shows.
    if (!window.id || !m_shown)
        return;
    paint(window);
    m_unsent = true;
}

void X11Lamps::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    for (const Window &window : m_windows) {
        if (!window.id || window.place.isEmpty())
            continue;
        // Mapped lamps are told of as exposed, and drawn then.
        if (shown) {
            xcb_map_window(m_connection, window.id);
        } else {
            xcb_unmap_window(m_connection, window.id);
        }
    }
    xcb_flush(m_connection);
}

void X11Lamps::release()
{
    for (Window &window : m_windows) {
        if (window.gc)
            xcb_free_gc(m_connection, window.gc);
        window = {};
    }
}
