// lamp-watch WINDOW SCALE INTERVAL [--from-map TOP X,Y]: watches the pendulum's ten
// lamps of the clock window WINDOW as they reach the screen, read back from
// the X server's root window (so whatever covers them counts), and says
// whether the swing looks right: at every reading exactly one lamp lit,
// apart from moments shorter than half a step, and the light moving on
// within two steps of INTERVAL ms, seen moving twice. SCALE is the clock's
// device pixel ratio. The black client area is found below the menu bar;
// with --from-map it is taken to begin at row TOP (as an earlier watch of
// the same layout printed it), and the watch first waits for the window to
// be mapped at X,Y on the screen (the window manager may move it there
// from elsewhere, as openbox's restore does) and reads from that moment on,
// so a restored window is seen from its first frame. Exits 0 when the swing was right, 1 with the
// reason otherwise, 2 when the window could not be read. LAMP_WATCH_TRACE=1 in the environment
// prints every reading.

#include "model/Pendulum.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int msSince(Clock::time_point start)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

[[noreturn]] void giveUp(const std::string &why)
{
    std::fprintf(stderr, "lamp-watch: %s\n", why.c_str());
    std::exit(2);
}

struct Pixel {
    int red = 0, green = 0, blue = 0;
    bool isRed() const { return red > 200 && green < 80 && blue < 80; }
    bool isBlack() const { return red >= 0 && red < 40 && green < 40 && blue < 40; }
};

class Screen {
public:
    Screen()
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection))
            giveUp("no X display");
        auto it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&it);
        m_root = it.data->root;
        if (it.data->root_depth != 24)
            giveUp("the root window is not 24 bits deep");
    }
    ~Screen() { xcb_disconnect(m_connection); }
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;

    bool viewable(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool mapped = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return mapped;
    }

    // The window's top left on the screen and its size.
    void geometry(xcb_window_t window, int &x, int &y, int &width, int &height)
    {
        xcb_get_geometry_reply_t *g =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        xcb_translate_coordinates_reply_t *t = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
        if (!g || !t)
            giveUp("no such window");
        x = t->dst_x;
        y = t->dst_y;
        width = g->width;
        height = g->height;
        std::free(g);
        std::free(t);
    }

    // The screen's pixels at the given places, asked for all at once.
    std::vector<Pixel> pixels(const std::vector<std::pair<int, int>> &places)
    {
        std::vector<xcb_get_image_cookie_t> cookies;
        for (const auto &[x, y] : places)
            cookies.push_back(xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root,
                                            int16_t(x), int16_t(y), 1, 1, ~0u));
        std::vector<Pixel> result;
        for (const auto &cookie : cookies) {
            xcb_get_image_reply_t *r = xcb_get_image_reply(m_connection, cookie, nullptr);
            Pixel p;
            if (r && xcb_get_image_data_length(r) >= 4) {
                const uint8_t *d = xcb_get_image_data(r);
                p = {d[2], d[1], d[0]}; // 0x00RRGGBB, least significant byte first
            } else {
                p = {-1, -1, -1};
            }
            std::free(r);
            result.push_back(p);
        }
        return result;
    }

    // A column of the screen's pixels, top to bottom.
    std::vector<Pixel> column(int x, int y, int height)
    {
        std::vector<std::pair<int, int>> places;
        for (int i = 0; i < height; ++i)
            places.emplace_back(x, y + i);
        return pixels(places);
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
};

// What a reading shows: the lit lamps, and whether some place was neither
// lit nor dark (covered by something else).
struct Reading {
    int time = 0;
    std::vector<int> lit;
    bool covered = false;
    bool good() const { return lit.size() == 1 && !covered; }
    std::string describe() const
    {
        if (covered)
            return "a lamp's place neither red nor black";
        if (lit.empty())
            return "no lamp lit";
        std::string s = "lamps";
        for (int i : lit)
            s += " " + std::to_string(i);
        return s + " lit together";
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        giveUp("usage: lamp-watch WINDOW SCALE INTERVAL [--from-map TOP X,Y]");
    const auto window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const double scale = std::atof(argv[2]);
    const int interval = std::atoi(argv[3]);
    const bool fromMap = argc > 6 && std::strcmp(argv[4], "--from-map") == 0;
    // Allowances for a busy machine: a moment of the wrong picture while
    // the window is drawn, a late step; neither comes near a lost step.
    const int badAllowed = interval / 2;
    const int restAllowed = 2 * interval + interval / 2;
    const int watchLimit = 8 * interval + 2000;

    Screen screen;
    const auto start = Clock::now();
    int x = 0, y = 0, width = 0, height = 0;
    if (fromMap) {
        int wantX = 0, wantY = 0;
        if (std::sscanf(argv[6], "%d,%d", &wantX, &wantY) != 2)
            giveUp(std::string("not a place: ") + argv[6]);
        for (;;) {
            if (screen.viewable(window)) {
                screen.geometry(window, x, y, width, height);
                if (x == wantX && y == wantY)
                    break;
            }
            if (msSince(start) > 10000)
                giveUp("the window was not mapped at " + std::string(argv[6]) + " within 10 s");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    screen.geometry(window, x, y, width, height);

    // The black client area begins below the menu bar: found on a column
    // left of every lamp and label, black from there to the bottom. The
    // mini layout halves the places.
    // A window just uncovered may still show what lay over it until the
    // clock has drawn it again: looked for again for up to 2 s.
    const double layout = width >= 200 * scale ? 1.0 : 0.5;
    int clientTop = height;
    std::vector<std::pair<int, int>> centres; // the lamps' centres in the window
    for (const auto found = Clock::now();;) {
        clientTop = height;
        if (fromMap) {
            clientTop = std::atoi(argv[5]);
        } else {
            const std::vector<Pixel> c = screen.column(x + int(2 * scale), y, height);
            while (clientTop > 0 && c[std::size_t(clientTop - 1)].isBlack())
                --clientTop;
        }
        centres.clear();
        for (const QPoint &p : Pendulum::LampPlaces) {
            const double size = Pendulum::LampSize * layout;
            centres.emplace_back(int((p.x() * layout + size / 2) * scale),
                                 clientTop + int((p.y() * layout + size / 2) * scale));
        }
        if (centres.back().second < height)
            break;
        if (fromMap || msSince(found) > 2000)
            giveUp("no client area found in the window " + std::to_string(width) + "x"
                   + std::to_string(height) + " within 2 s (black from row "
                   + std::to_string(clientTop) + ")");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Readings until the light has moved twice, or the time is up.
    std::vector<Reading> readings;
    const auto watchStart = Clock::now();
    int moves = 0;
    int lastLit = -1;
    while (msSince(watchStart) < watchLimit && (moves < 2 || msSince(watchStart) < 2 * interval)) {
        Reading r;
        r.time = msSince(watchStart);
        // The window manager may still be moving the window into place.
        screen.geometry(window, x, y, width, height);
        std::vector<std::pair<int, int>> places;
        for (const auto &[cx, cy] : centres)
            places.emplace_back(x + cx, y + cy);
        const std::vector<Pixel> p = screen.pixels(places);
        for (int i = 0; i < Pendulum::LampCount; ++i) {
            if (p[std::size_t(i)].isRed())
                r.lit.push_back(i);
            else if (!p[std::size_t(i)].isBlack())
                r.covered = true;
        }
        if (r.good() && r.lit[0] != lastLit) {
            if (lastLit >= 0)
                ++moves;
            lastLit = r.lit[0];
        }
        readings.push_back(r);
        if (std::getenv("LAMP_WATCH_TRACE"))
            std::printf("%4d ms at %d,%d: %s\n", r.time, x, y,
                        r.good() ? std::to_string(r.lit[0]).c_str() : r.describe().c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // The longest wrong moment, and the longest rest of one lamp.
    int worstBad = 0, badFrom = -1, worstRest = 0, restFrom = 0, restLamp = -1;
    std::string badWhat;
    std::string seen;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const Reading &r = readings[i];
        if (!r.good()) {
            if (badFrom < 0)
                badFrom = r.time;
            const int next = i + 1 < readings.size() ? readings[i + 1].time : r.time;
            if (next - badFrom > worstBad) {
                worstBad = next - badFrom;
                badWhat = r.describe();
            }
            continue;
        }
        badFrom = -1;
        if (r.lit[0] != restLamp) {
            if (restLamp >= 0 && r.time - restFrom > worstRest)
                worstRest = r.time - restFrom;
            restLamp = r.lit[0];
            restFrom = r.time;
            seen += (seen.empty() ? "" : " ") + std::to_string(restLamp);
        }
    }
    if (restLamp >= 0 && !readings.empty() && readings.back().time - restFrom > worstRest)
        worstRest = readings.back().time - restFrom;
    std::printf("lamps seen lit: %s; %zu readings in %d ms; longest rest %d ms; "
                "longest wrong %d ms (client area from row %d at %d,%d)\n",
                seen.empty() ? "none" : seen.c_str(), readings.size(),
                readings.empty() ? 0 : readings.back().time, worstRest, worstBad, clientTop, x, y);
    if (worstBad > badAllowed) {
        std::printf("FAIL: %s for %d ms, more than %d ms\n", badWhat.c_str(), worstBad, badAllowed);
        return 1;
    }
    if (moves < 2) {
        std::printf("FAIL: the light moved %d times in %d ms, not twice\n", moves, watchLimit);
        return 1;
    }
    if (worstRest > restAllowed) {
        std::printf("FAIL: one lamp stayed lit for %d ms, more than %d ms (two steps)\n", worstRest,
                    restAllowed);
        return 1;
    }
    return 0;
}
