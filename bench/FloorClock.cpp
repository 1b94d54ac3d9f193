// velmora-floor: the clock's visible work with no toolkit and the least X
// traffic this design allows; the benchmark's floor.
//
//   velmora-floor --font FILE [--interval MS]
//
// A black 290 x 209 window titled velmora-floor with the time and the date
// in yellow, centred in the clock's two label boxes, in the face FILE at the
// clock's sizes (36 and 14.25 points at 96 dots per inch, condensed like the
// clock's labels where the face is wider than the box), and ten red lamps
// swinging at MS (83). Every glyph is rendered once (FreeType) into a pixmap
// of the server, a cell as high as its box, so a changed character is one
// copy and nothing else; a lamp step is one fill (the lamp going dark) and
// one copy (the lamp lighting). Its timers are the clock's: 150 ms, the
// pendulum, and one a millisecond after every whole second that changes
// the texts. Minimized (its window unmapped by the window manager), it
// draws nothing and, like the clock, sets one of eleven icons made once
// every 100 ms and the date and time as its caption every 300 ms and at
// every whole second.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <vector>

namespace {

[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "velmora-floor: %s\n", what.c_str());
    std::exit(1);
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    if (!reply)
        die(std::string("cannot intern ") + name);
    const xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
}

int64_t nowNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Box {
    int16_t x, y;
    uint16_t width, height;
};

// The glyphs of one label's characters, each a pixmap as high as the label's
// box: the glyph in yellow on black at its place on the baseline.
class GlyphCells {
public:
    GlyphCells(xcb_connection_t *c, xcb_window_t window, xcb_gcontext_t gc, FT_Face face,
               double points, const Box &box, const char *characters, const char *sample)
        : m_c(c)
        , m_box(box)
    {
        FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(points * 64)), 96, 96);
        // Condensed like the clock's label when the face draws the sample
        // wider than the box.
        double scale = 1;
        if (const int wide = width(face, sample); wide > box.width)
            scale = std::max(0.5, double(box.width) / wide);
        FT_Matrix matrix{FT_Fixed(std::lround(scale * 65536)), 0, 0, 0x10000};
        FT_Set_Transform(face, &matrix, nullptr);
        const int ascent = int(face->size->metrics.ascender >> 6);
        const int descent = int(-face->size->metrics.descender >> 6);
        const int baseline = (box.height - (ascent + descent)) / 2 + ascent;
        for (const char *ch = characters; *ch; ++ch) {
            if (FT_Load_Char(face, FT_ULong(*ch), FT_LOAD_RENDER))
                die(std::string("the face has no glyph for ") + *ch);
            const FT_GlyphSlot g = face->glyph;
            Cell &cell = m_cells[uint8_t(*ch)];
            cell.advance = uint16_t(std::max<long>(1, (g->advance.x + 32) >> 6));
            std::vector<uint32_t> pixels(size_t(cell.advance) * box.height, 0);
            for (unsigned row = 0; row < g->bitmap.rows; ++row) {
                const int y = baseline - g->bitmap_top + int(row);
                for (unsigned col = 0; col < g->bitmap.width; ++col) {
                    const int x = g->bitmap_left + int(col);
                    if (x < 0 || x >= cell.advance || y < 0 || y >= box.height)
                        continue;
                    const uint32_t a = g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col];
                    pixels[size_t(y) * cell.advance + size_t(x)] = a << 16 | a << 8;
                }
            }
            cell.pixmap = xcb_generate_id(c);
            xcb_create_pixmap(c, 24, cell.pixmap, window, cell.advance, box.height);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, cell.pixmap, gc, cell.advance, box.height,
                          0, 0, 0, 24, uint32_t(pixels.size() * 4),
                          reinterpret_cast<const uint8_t *>(pixels.data()));
        }
        FT_Set_Transform(face, nullptr, nullptr);
    }

    // Shows |text|: only the characters that changed when it lines up with
    // what is shown, else the whole box anew.
    void show(xcb_window_t window, xcb_gcontext_t gc, xcb_gcontext_t black, const std::string &text,
              bool all)
    {
        int total = 0;
        for (char ch : text)
            total += m_cells[uint8_t(ch)].advance;
        const int left = m_box.x + (m_box.width - total) / 2;
        const bool sameLayout = !all && text.size() == m_shown.size() && left == m_left && [&] {
            for (size_t i = 0; i < text.size(); ++i)
                if (m_cells[uint8_t(text[i])].advance != m_cells[uint8_t(m_shown[i])].advance)
                    return false;
            return true;
        }();
        if (!sameLayout) {
            const xcb_rectangle_t whole{m_box.x, m_box.y, m_box.width, m_box.height};
            xcb_poly_fill_rectangle(m_c, window, black, 1, &whole);
        }
        int x = left;
        for (size_t i = 0; i < text.size(); ++i) {
            const Cell &cell = m_cells[uint8_t(text[i])];
            if (!sameLayout || text[i] != m_shown[i])
                xcb_copy_area(m_c, cell.pixmap, window, gc, 0, 0, int16_t(x), m_box.y, cell.advance,
                              m_box.height);
            x += cell.advance;
        }
        m_shown = text;
        m_left = left;
    }

private:
    struct Cell {
        xcb_pixmap_t pixmap = 0;
        uint16_t advance = 0;
    };

    static int width(FT_Face face, const char *text)
    {
        long total = 0;
        for (const char *ch = text; *ch; ++ch) {
            if (!FT_Load_Char(face, FT_ULong(*ch), FT_LOAD_DEFAULT))
                total += face->glyph->advance.x;
        }
        return int((total + 32) >> 6);
    }

    xcb_connection_t *m_c;
    Box m_box;
    std::array<Cell, 128> m_cells{};
    std::string m_shown;
    int m_left = -1;
};

// The clock's lamp places and its 20-step swing: the lamp each step lights
// (-1: none) and the ones it puts out.
constexpr int LampSize = 17;
constexpr std::array<std::array<int16_t, 2>, 10> LampPlaces{{
    {8, 96},
    {16, 120},
    {32, 144},
    {64, 168},
    {112, 184},
    {160, 184},
    {208, 168},
    {240, 144},
    {256, 120},
    {264, 96},
}};
constexpr std::array<int, 20> LitAfter{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

// A periodic timer on the monotonic clock that keeps its phase.
struct Periodic {
    int64_t interval;
    int64_t due;
    bool fire(int64_t now)
    {
        if (now < due)
            return false;
        due += interval * ((now - due) / interval + 1);
        return true;
    }
};

// 32 x 32 icon frames as the window system takes them: width, height and
// ARGB pixels. Frame n shows a red dot at place n of an arc of eleven, the
// normal icon all of them.
std::vector<uint32_t> iconFrame(int dot)
{
    std::vector<uint32_t> data(2 + 32 * 32, 0xff000000);
    data[0] = 32;
    data[1] = 32;
    for (int n = 0; n < 11; ++n) {
        if (dot >= 0 && n != dot)
            continue;
        const int cx = 3 + n * 26 / 10;
        const int cy = 30 - int(std::lround(8 * std::sin(M_PI * n / 10)));
        for (int y = cy - 1; y <= cy; ++y)
            for (int x = cx - 1; x <= cx; ++x)
                if (x >= 0 && x < 32 && y >= 0 && y < 32)
                    data[2 + size_t(y) * 32 + size_t(x)] = 0xffff0000;
    }
    return data;
}

} // namespace

int main(int argc, char *argv[])
{
    std::string fontFile;
    int interval = 83;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            die("missing value after " + a);
        if (a == "--font")
            fontFile = argv[++i];
        else if (a == "--interval")
            interval = std::atoi(argv[++i]);
        else
            die("unknown option " + a);
    }
    if (fontFile.empty() || interval <= 0)
        die("usage: velmora-floor --font FILE [--interval MS]");

    FT_Library freetype = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&freetype) || FT_New_Face(freetype, fontFile.c_str(), 0, &face))
        die("cannot open the face " + fontFile);

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        die("cannot open the display");
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen->root_depth != 24)
        die("the display is not 24 bits deep");

    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t windowValues[] = {screen->black_pixel,
                                     XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 290, 209, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, windowValues);

    const xcb_atom_t netWmName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t netWmIcon = atom(c, "_NET_WM_ICON");
    const std::string title = "velmora-floor";
    auto setCaption = [&](const std::string &text) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netWmName, utf8, 8,
                            uint32_t(text.size()), text.data());
    };
    setCaption(title);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(title.size()), title.data());
    const char wmClass[] = "velmora-floor\0velmora-floor";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof wmClass, wmClass);
    // WM_NORMAL_HINTS: a fixed size (min = max = 290 x 209).
    std::array<uint32_t, 18> hints{};
    hints[0] = 16 | 32; // PMinSize | PMaxSize
    hints[5] = hints[7] = 290;
    hints[6] = hints[8] = 209;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, uint32_t(hints.size()), hints.data());
    std::array<std::vector<uint32_t>, 11> frames;
    for (int n = 0; n < 11; ++n)
        frames[size_t(n)] = iconFrame(n);
    const std::vector<uint32_t> normalIcon = iconFrame(-1);
    auto setIcon = [&](const std::vector<uint32_t> &data) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netWmIcon, XCB_ATOM_CARDINAL, 32,
                            uint32_t(data.size()), data.data());
    };
    setIcon(normalIcon);

    const xcb_gcontext_t copy = xcb_generate_id(c);
    const uint32_t copyValues[] = {0};
    xcb_create_gc(c, copy, window, XCB_GC_GRAPHICS_EXPOSURES, copyValues);
    const xcb_gcontext_t black = xcb_generate_id(c);
    const uint32_t blackValues[] = {screen->black_pixel, 0};
    xcb_create_gc(c, black, window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, blackValues);

    GlyphCells time(c, window, copy, face, 36, {56, 24, 177, 41}, "0123456789:", "00:00:00");
    GlyphCells date(c, window, copy, face, 14.25, {88, 72, 113, 17}, "0123456789-", "00-00-0000");
    FT_Done_Face(face);
    FT_Done_FreeType(freetype);

    // The lamp picture: a red disc on black, made once in the server.
    const xcb_pixmap_t lamp = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, lamp, window, LampSize, LampSize);
    const xcb_rectangle_t lampBox{0, 0, LampSize, LampSize};
    xcb_poly_fill_rectangle(c, lamp, black, 1, &lampBox);
    const xcb_gcontext_t red = xcb_generate_id(c);
    const uint32_t redValues[] = {0xff0000, 0};
    xcb_create_gc(c, red, window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, redValues);
    const xcb_arc_t disc{0, 0, LampSize, LampSize, 0, 360 * 64};
    xcb_poly_fill_arc(c, lamp, red, 1, &disc);
    xcb_free_gc(c, red);

    xcb_map_window(c, window);
    xcb_flush(c);

    auto texts = [] {
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        char hms[16];
        char mdy[16];
        std::strftime(hms, sizeof hms, "%H:%M:%S", &local);
        std::strftime(mdy, sizeof mdy, "%m-%d-%Y", &local);
        return std::pair<std::string, std::string>{hms, mdy};
    };

    bool mapped = false;
    bool minimized = false;
    int lit = -1;
    int step = 0;
    int iconStep = 0;
    std::pair<std::string, std::string> now = texts();
    auto drawLamp = [&](int n, bool on) {
        const auto [x, y] = LampPlaces[size_t(n)];
        if (on) {
            xcb_copy_area(c, lamp, window, copy, 0, 0, x, y, LampSize, LampSize);
        } else {
            const xcb_rectangle_t r{x, y, LampSize, LampSize};
            xcb_poly_fill_rectangle(c, window, black, 1, &r);
        }
    };
    // The caption goes out when its text changes, once a second.
    std::string caption;
    auto showCaption = [&] {
        const std::string text = now.second + ' ' + now.first;
        if (text != caption)
            setCaption(caption = text);
    };

    const int64_t start = nowNs(CLOCK_MONOTONIC);
    Periodic tick{150000000, start + 150000000};
    Periodic pendulum{int64_t(interval) * 1000000, start + int64_t(interval) * 1000000};
    Periodic iconTimer{100000000, 0};
    Periodic captionTimer{300000000, 0};
    auto nextSecond = [] { // monotonic time of 1 ms after the next whole second
        const int64_t real = nowNs(CLOCK_REALTIME);
        return nowNs(CLOCK_MONOTONIC) + (1000000000 - real % 1000000000) + 1000000;
    };
    int64_t second = nextSecond();

    const pollfd fdTemplate{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        int64_t due = std::min({tick.due, pendulum.due, second});
        if (minimized)
            due = std::min({due, iconTimer.due, captionTimer.due});
        const int64_t wait = std::max<int64_t>(0, due - nowNs(CLOCK_MONOTONIC));
        const timespec timeout{time_t(wait / 1000000000), long(wait % 1000000000)};
        pollfd fd = fdTemplate;
        if (ppoll(&fd, 1, &timeout, nullptr) < 0 && errno != EINTR)
            die(std::strerror(errno));
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            switch (event->response_type & 0x7f) {
            case XCB_EXPOSE:
                if (reinterpret_cast<xcb_expose_event_t *>(event)->count == 0) {
                    time.show(window, copy, black, now.first, true);
                    date.show(window, copy, black, now.second, true);
                    if (lit >= 0)
                        drawLamp(lit, true);
                }
                break;
            case XCB_MAP_NOTIFY:
                mapped = true;
                if (minimized) { // restored: the usual icon and caption again
                    minimized = false;
                    setIcon(normalIcon);
                    setCaption(caption = title);
                }
                break;
            case XCB_UNMAP_NOTIFY:
                if (mapped) { // iconified by the window manager
                    mapped = false;
                    minimized = true;
                    const int64_t t = nowNs(CLOCK_MONOTONIC);
                    iconTimer.due = t + iconTimer.interval;
                    captionTimer.due = t + captionTimer.interval;
                }
                break;
            default:
                break;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c))
            return 0;

        const int64_t t = nowNs(CLOCK_MONOTONIC);
        tick.fire(t); // the clock's 150 ms tick: nothing to show between seconds
        if (pendulum.fire(t)) {
            const int next = LitAfter[size_t(step)];
            step = (step + 1) % 20;
            if (next != lit) {
                if (mapped && lit >= 0)
                    drawLamp(lit, false);
                if (mapped)
                    drawLamp(next, true);
                lit = next;
            }
        }
        if (t >= second) {
            now = texts();
            if (mapped) {
                time.show(window, copy, black, now.first, false);
                date.show(window, copy, black, now.second, false);
            }
            if (minimized)
                showCaption();
            second = nextSecond();
        }
        if (minimized && iconTimer.fire(t)) {
            constexpr std::array<int, 20> Frames{0,  1, 2, 3, 4, 5, 6, 7, 8, 9,
                                                 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
            setIcon(frames[size_t(Frames[size_t(iconStep)])]);
            iconStep = (iconStep + 1) % 20;
        }
        if (minimized && captionTimer.fire(t))
            showCaption();
        xcb_flush(c);
    }
}
