// velmora-window-watch: tells when a window on $DISPLAY changes.
//
//   velmora-window-watch WINDOW [INK]
//
// WINDOW is the window's id (decimal or 0x hex). Prints a line as each
// change arrives, stamped with the wall clock in seconds since 1970:
//
//   title <time> <text>      its caption (_NET_WM_NAME) is now <text>
//   band <top> <bottom>      with INK (RRGGBB): the rows of the first line of
//                            text in that colour, found once at the start
//   paint <time> x y w h     with INK: a part of the window that overlaps
//                            that line was drawn anew (the Damage extension)
//
// Runs until it is killed or the window goes away.
#include "XcbAtom.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

double wallClock()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "velmora-window-watch: %s\n", what.c_str());
    std::exit(1);
}

std::string title(xcb_connection_t *c, xcb_window_t w, xcb_atom_t netWmName, xcb_atom_t utf8)
{
    auto *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, netWmName, utf8, 0, 1024), nullptr);
    if (!reply)
        return {};
    std::string text(static_cast<const char *>(xcb_get_property_value(reply)),
                     xcb_get_property_value_length(reply));
    std::free(reply);
    return text;
}

// The rows of the first band of rows that show |ink|: {-1, -1} for none.
std::pair<int, int> firstBand(xcb_connection_t *c, xcb_window_t w, uint32_t ink)
{
    auto *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!geometry)
        return {-1, -1};
    const int width = geometry->width;
    const int height = geometry->height;
    std::free(geometry);
    auto *image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, width, height, ~0u), nullptr);
    if (!image)
        return {-1, -1};
    const uint8_t *data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    int top = -1;
    int bottom = -1;
    // 24-bit TrueColor: four bytes a pixel, blue first.
    for (int y = 0; y < height; ++y) {
        bool inked = false;
        for (int x = 0; x < width && !inked; ++x) {
            const int i = (y * width + x) * 4;
            if (i + 3 >= length)
                break;
            inked = (uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16)
                    == ink;
        }
        if (inked) {
            if (top < 0)
                top = y;
            bottom = y;
        } else if (top >= 0) {
            break;
        }
    }
    std::free(image);
    return {top, bottom};
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        die("usage: velmora-window-watch WINDOW [INK]");
    const auto window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const bool watchInk = argc > 2;
    const auto ink = watchInk ? uint32_t(std::strtoul(argv[2], nullptr, 16)) : 0;

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        die("cannot open the display");
    const xcb_atom_t netWmName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");

    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    std::printf("title %.6f %s\n", wallClock(), title(c, window, netWmName, utf8).c_str());

    uint8_t damageEvent = 0;
    std::pair<int, int> band{-1, -1};
    if (watchInk) {
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(c, &xcb_damage_id);
        if (!damage || !damage->present)
            die("the display has no Damage extension");
        damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        band = firstBand(c, window, ink);
        if (band.first < 0)
            die("the window shows no text in that colour");
        std::printf("band %d %d\n", band.first, band.second);
        xcb_damage_create(c, xcb_generate_id(c), window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    }
    xcb_flush(c);
    std::fflush(stdout);

    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        const double at = wallClock();
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (e->atom == netWmName)
                std::printf("title %.6f %s\n", at, title(c, window, netWmName, utf8).c_str());
        } else if (type == XCB_DESTROY_NOTIFY) {
            std::free(event);
            break;
        } else if (watchInk && type == damageEvent) {
            const auto *e = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            const int top = e->area.y;
            const int bottom = e->area.y + e->area.height - 1;
            if (bottom >= band.first && top <= band.second)
                std::printf("paint %.6f %d %d %d %d\n", at, e->area.x, e->area.y, e->area.width,
                            e->area.height);
        }
        std::free(event);
        std::fflush(stdout);
    }
    xcb_disconnect(c);
    return 0;
}
