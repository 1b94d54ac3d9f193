// velmora-probe: starts a program on the X display in $DISPLAY and measures
// what it costs.
//
//   velmora-probe --name TITLE --ink RRGGBB [--settle S] [--seconds S] -- PROGRAM ARGS...
//
// Times are taken from just before the program is started: the first window
// named TITLE that the server maps, and the first frame of that window that
// shows a pixel of colour RRGGBB beside some other colour (the program's text
// drawn on its background). Then, after --settle seconds, the program runs
// undisturbed for --seconds while the kernel's accounting of the process is
// read at both ends. One line of key=value pairs on stdout.
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "velmora-probe: %s\n", what.c_str());
    std::exit(1);
}

struct ProcessSample {
    double cpuMs = 0;      // utime + stime of the whole process
    long rssKib = 0;       // VmRSS
    long voluntary = 0;    // voluntary_ctxt_switches of the main thread
    long voluntaryAll = 0; // the same summed over all threads
};

long statusField(const std::string &path, const std::string &field)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, field.size(), field) == 0 && line.size() > field.size()
            && line[field.size()] == ':')
            return std::atol(line.c_str() + field.size() + 1);
    }
    return -1;
}

std::optional<ProcessSample> sample(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream statFile(proc + "/stat");
    std::string stat;
    if (!std::getline(statFile, stat))
        return std::nullopt;
    // The command name may hold spaces; the fields after it are plain.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 2));
    std::vector<std::string> f;
    for (std::string s; fields >> s;)
        f.push_back(s);
    // After the name: state(3) ... utime(14) stime(15), counted from pid = 1.
    if (f.size() < 13)
        return std::nullopt;
    const double ticks = double(std::atoll(f[11].c_str()) + std::atoll(f[12].c_str()));
    ProcessSample s;
    s.cpuMs = ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
    s.rssKib = statusField(proc + "/status", "VmRSS");
    s.voluntary = statusField(proc + "/status", "voluntary_ctxt_switches");
    if (DIR *dir = opendir((proc + "/task").c_str())) {
        while (const dirent *e = readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            const long v =
                statusField(proc + "/task/" + e->d_name + "/status", "voluntary_ctxt_switches");
            if (v > 0)
                s.voluntaryAll += v;
        }
        closedir(dir);
    }
    return s;
}

std::string windowName(xcb_connection_t *c, xcb_window_t w, xcb_atom_t netWmName, xcb_atom_t utf8)
{
    for (const auto &[atom, type] :
         {std::pair{netWmName, utf8},
          std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_GET_PROPERTY_TYPE_ANY)}}) {
        auto *reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom, type, 0, 1024), nullptr);
        if (!reply)
            continue;
        std::string name(static_cast<const char *>(xcb_get_property_value(reply)),
                         xcb_get_property_value_length(reply));
        std::free(reply);
        if (!name.empty())
            return name;
    }
    return {};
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

// Whether the window shows |ink| beside some other colour.
bool painted(xcb_connection_t *c, xcb_window_t w, uint32_t ink)
{
    auto *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!geometry)
        return false;
    const uint16_t width = geometry->width;
    const uint16_t height = geometry->height;
    std::free(geometry);
    xcb_generic_error_t *error = nullptr;
    auto *image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, width, height, ~0u), &error);
    std::free(error);
    if (!image)
        return false;
    const auto *data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    bool sawInk = false;
    bool sawOther = false;
    // 24-bit TrueColor: four bytes a pixel, blue first.
    for (int i = 0; i + 3 < length && !(sawInk && sawOther); i += 4) {
        const uint32_t rgb =
            uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16;
        if (rgb == ink)
            sawInk = true;
        else
            sawOther = true;
    }
    std::free(image);
    return sawInk && sawOther;
}

} // namespace

int main(int argc, char *argv[])
{
    std::string title;
    uint32_t ink = 0;
    double settle = 1;
    double seconds = 20;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc)
            die("missing value after " + a);
        if (a == "--name")
            title = argv[++i];
        else if (a == "--ink")
            ink = uint32_t(std::strtoul(argv[++i], nullptr, 16));
        else if (a == "--settle")
            settle = std::atof(argv[++i]);
        else if (a == "--seconds")
            seconds = std::atof(argv[++i]);
        else
            die("unknown option " + a);
    }
    if (title.empty() || i >= argc)
        die("usage: velmora-probe --name TITLE --ink RRGGBB [--settle S] [--seconds S] -- "
            "PROGRAM ARGS...");

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        die("cannot open the display");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t netWmName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    // Without a window manager the program's top-level windows are children
    // of the root, whose map events this asks for.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        die(std::strerror(errno));
    if (pid == 0) {
        execvp(argv[i], argv + i);
        std::fprintf(stderr, "velmora-probe: cannot start %s: %s\n", argv[i], std::strerror(errno));
        _exit(127);
    }

    auto stop = [pid] {
        kill(pid, SIGTERM);
        for (int n = 0; n < 200; ++n) {
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    };

    constexpr double Timeout = 15000;
    xcb_window_t window = XCB_NONE;
    double mapMs = -1;
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (window == XCB_NONE && msSince(start) < Timeout) {
        poll(&fd, 1, 20);
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && window == XCB_NONE) {
                const double at = msSince(start);
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                if (windowName(c, map->window, netWmName, utf8) == title) {
                    window = map->window;
                    mapMs = at;
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c))
            die("lost the display");
    }
    if (window == XCB_NONE) {
        stop();
        die("no window named " + title + " was mapped");
    }

    double paintMs = -1;
    while (msSince(start) < Timeout) {
        if (painted(c, window, ink)) {
            paintMs = msSince(start);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (paintMs < 0) {
        stop();
        die("the window never showed its text");
    }

    std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    const auto before = sample(pid);
    const auto measureStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const auto after = sample(pid);
    const double measured = msSince(measureStart) / 1000.0;
    // A program that ended leaves a zombie whose figures stopped counting.
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
        if (WIFSIGNALED(status))
            die("the program was killed by signal " + std::to_string(WTERMSIG(status))
                + " while it was measured");
        die("the program ended with status " + std::to_string(WEXITSTATUS(status))
            + " while it was measured");
    }
    stop();
    if (!before || !after)
        die("the program ended while it was measured");

    std::printf("map_ms=%.1f paint_ms=%.1f cpu_ms_per_min=%.1f rss_kib=%ld vcsw_per_s=%.2f "
                "vcsw_all_per_s=%.2f\n",
                mapMs, paintMs, (after->cpuMs - before->cpuMs) * 60.0 / measured, after->rssKib,
                double(after->voluntary - before->voluntary) / measured,
                double(after->voluntaryAll - before->voluntaryAll) / measured);
    xcb_disconnect(c);
    return 0;
}
