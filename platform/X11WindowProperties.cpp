/*
 * Writes a window's icon as a prepared block of 32-bit words and keeps the connection from hearing
 * its own property changes meanwhile. An icon is looked up by its cache key, turned into words at
 * first sight, and sent as one property request inside the muting wrapper. The wrapper needs the
 * event mask the window had before: it is read from the server once per window, remembered, and
 * put back after the change.
 */
#include "platform/X11WindowProperties.h"

#include "platform/X11Atom.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QWindow>

#include <cstdlib>
#include <cstring>

namespace {

// More icons than a window shows in turn: the cache starts again beyond it.
constexpr std::size_t MostIcons = 32;

} // namespace

std::unique_ptr<X11WindowProperties> X11WindowProperties::create()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    const xcb_atom_t netWmIcon = internAtom(connection, "_NET_WM_ICON");
    if (netWmIcon == XCB_ATOM_NONE)
        return nullptr;
    return std::unique_ptr<X11WindowProperties>(new X11WindowProperties(connection, netWmIcon));
}

X11WindowProperties::X11WindowProperties(xcb_connection_t *connection, xcb_atom_t netWmIcon)
    : m_connection(connection)
    , m_netWmIcon(netWmIcon)
{}

// The reference points into m_icons, whose entries a later call may move or clear, so use it
// before asking for another icon.
const std::vector<quint32> &X11WindowProperties::iconData(const QIcon &icon)
{
    const qint64 key = icon.cacheKey();
    for (const auto &[known, data] : m_icons) {
        if (known == key)
            return data;
    }
    if (m_icons.size() >= MostIcons)
        m_icons.clear();
    // Every size the icon has (a scalable one at four), each as width,
    // height and ARGB pixels: what the toolkit sends.
    std::vector<quint32> data;
    QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty())
        sizes = {QSize(16, 16), QSize(32, 32), QSize(64, 64), QSize(128, 128)};
    for (const QSize &size : sizes) {
        const QPixmap pixmap = icon.pixmap(size);
        if (pixmap.isNull())
            continue;
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        const std::size_t at = data.size();
        const auto pixels = std::size_t(image.width()) * std::size_t(image.height());
        // Pictures follow one another without gaps: a first one of 16 by 16 takes 2 + 256 = 258
        // words, so the next starts at index 258.
        data.resize(at + 2 + pixels);
        data[at] = quint32(image.width());
        data[at + 1] = quint32(image.height());
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(data.data() + at + 2 + std::size_t(y) * std::size_t(image.width()),
                        image.constScanLine(y), std::size_t(image.width()) * 4);
    }
    m_icons.emplace_back(key, std::move(data));
    return m_icons.back().second;
}

uint32_t X11WindowProperties::eventMask(xcb_window_t window)
{
    for (const auto &[known, mask] : m_masks) {
        if (known == window)
            return mask;
    }
    uint32_t mask = 0;
    if (auto *reply = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr)) {
        // The mask is this connection's own; what other clients listen for is not in it. Without a
        // reply it stays 0, and quietly() then runs the change with no muting.
        mask = reply->your_event_mask;
        std::free(reply);
    }
    m_masks.emplace_back(window, mask);
    return mask;
}

void X11WindowProperties::quietly(QWindow &window, const std::function<void()> &change)
{
    const auto id = xcb_window_t(window.winId());
    const uint32_t mask = eventMask(id);
    if (!(mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) {
        change();
        return;
    }
    const uint32_t deaf = mask & ~uint32_t(XCB_EVENT_MASK_PROPERTY_CHANGE);
    // The grab must come before the mask is narrowed and end after it is restored, or another
    // program's change in between would go unheard. The change has to use this same connection: a
    // request waiting on another one would not be answered during the grab.
    xcb_grab_server(m_connection);
    xcb_change_window_attributes(m_connection, id, XCB_CW_EVENT_MASK, &deaf);
    change();
    xcb_change_window_attributes(m_connection, id, XCB_CW_EVENT_MASK, &mask);
    xcb_ungrab_server(m_connection);
    xcb_flush(m_connection);
}

void X11WindowProperties::setIcon(QWindow &window, const QIcon &icon)
{
    const std::vector<quint32> &data = iconData(icon);
    quietly(window, [&] {
        const auto id = xcb_window_t(window.winId());
        // A null icon ends here: it lists no sizes, the four tried give null pixmaps, and no words
        // are made.
        if (data.empty())
            xcb_delete_property(m_connection, id, m_netWmIcon);
        else
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_netWmIcon,
                                XCB_ATOM_CARDINAL, 32, uint32_t(data.size()), data.data());
    });
}
