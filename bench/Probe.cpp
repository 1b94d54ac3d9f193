// velmora-probe: starts a program on the X display in $DISPLAY and measures
// what it costs.
//
//   velmora-probe --name TITLE --ink RRGGBB [--settle S | --measure-at T] [--seconds S]
//                 [--minimize] [--round-trips] [--evict LIST] [--files-out LIST]
//                 -- PROGRAM ARGS...
//
// Times are taken from just before the program is started: the first window
// named TITLE that the server maps, and the first frame of that window that
// shows a pixel of colour RRGGBB beside some other colour (the program's text
// drawn on its background). With --minimize the window is then iconified
// through the window manager (one must run). After --settle seconds, or at
// the wall-clock time T (seconds since 1970, so that probes on several
// displays measure the same seconds), the program runs undisturbed for
// --seconds while the kernel's accounting of the process, of the X server
// (the peer of the display connection) and of the window manager (an
// openbox started by the same parent as this probe, as tests/support/
// with-xvfb.sh does) is read at both ends. One line of key=value pairs on
// stdout.
//
// --round-trips counts the server's replies to the program (its round trips)
// through the RECORD extension instead. The recording costs the server time
// of its own, so it goes in a run of its own: its CPU figures are not the
// program's.
//
// --evict LIST drops the files named in LIST (one a line) from the page
// cache before the start, for a cold start; --files-out LIST writes the
// files the program had mapped at its end, for the next cold start.
#include "XcbAtom.h"

#include <xcb/record.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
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

double wallClock()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "velmora-probe: %s\n", what.c_str());
    std::exit(1);
}

struct ProcessSample {
    double cpuMs = 0;         // time on a CPU, all threads (schedstat, nanoseconds)
    long rssKib = 0;          // VmRSS
    long privateDirtyKib = 0; // Private_Dirty: heap, stacks, relocated data
    long voluntary = 0;       // voluntary_ctxt_switches of the main thread
    long voluntaryAll = 0;    // the same summed over all threads: its wakeups
    int threads = 0;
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

// Time on a CPU of one thread, in milliseconds (the first field of
// schedstat, in nanoseconds: far finer than the ticks of stat).
double threadCpuMs(const std::string &task)
{
    std::ifstream in(task + "/schedstat");
    double ns = 0;
    if (!(in >> ns))
        return 0;
    return ns / 1e6;
}

std::optional<ProcessSample> sample(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    ProcessSample s;
    s.rssKib = statusField(proc + "/status", "VmRSS");
    if (s.rssKib < 0)
        return std::nullopt;
    s.privateDirtyKib = statusField(proc + "/smaps_rollup", "Private_Dirty");
    s.voluntary = statusField(proc + "/status", "voluntary_ctxt_switches");
    DIR *dir = opendir((proc + "/task").c_str());
    if (!dir)
        return std::nullopt;
    while (const dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string task = proc + "/task/" + e->d_name;
        ++s.threads;
        s.cpuMs += threadCpuMs(task);
        const long v = statusField(task + "/status", "voluntary_ctxt_switches");
        if (v > 0)
            s.voluntaryAll += v;
    }
    closedir(dir);
    return s;
}

// The files a process has mapped: its program, libraries, plugins, fonts
// and caches.
std::set<std::string> mappedFiles(pid_t pid)
{
    std::set<std::string> files;
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(in, line)) {
        const auto slash = line.find(" /");
        if (slash != std::string::npos && line.find(" (deleted)") == std::string::npos)
            files.insert(line.substr(slash + 1));
    }
    return files;
}

// Drops the files listed in |list| from the page cache. Pages that another
// running process has mapped stay.
void evict(const std::string &list)
{
    std::ifstream in(list);
    std::string file;
    while (std::getline(in, file)) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        fdatasync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
}

// Counts the X server's replies to the clients that connect after it
// started: each one a round trip that its client waited for, or at least
// asked for. Runs on a connection of its own, in a thread of its own.
class ReplyCounter {
public:
    explicit ReplyCounter(xcb_connection_t *control)
        : m_control(control)
    {
        m_data = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_data))
            die("cannot open a second connection to the display");
        const auto *ext = xcb_get_extension_data(m_control, &xcb_record_id);
        if (!ext || !ext->present)
            die("the display has no RECORD extension");
        m_context = xcb_generate_id(m_control);
        xcb_record_range_t range{};
        range.core_replies = {1, 255};
        range.ext_replies.major = {128, 255};
        range.ext_replies.minor = {0, 65535};
        const xcb_record_client_spec_t clients = XCB_RECORD_CS_FUTURE_CLIENTS;
        xcb_generic_error_t *error =
            xcb_request_check(m_control, xcb_record_create_context_checked(m_control, m_context, 0,
                                                                           1, 1, &clients, &range));
        if (error) {
            std::free(error);
            die("cannot create a RECORD context");
        }
        m_thread = std::thread([this] { run(); });
    }
    ~ReplyCounter()
    {
        xcb_record_disable_context(m_control, m_context);
        xcb_flush(m_control);
        m_thread.join();
        xcb_record_free_context(m_control, m_context);
        xcb_flush(m_control);
        xcb_disconnect(m_data);
    }
    long replies() const { return m_replies.load(); }

private:
    void run()
    {
        const auto cookie = xcb_record_enable_context(m_data, m_context);
        for (;;) {
            auto *reply = xcb_record_enable_context_reply(m_data, cookie, nullptr);
            if (!reply)
                return;
            const int category = reply->category;
            if (category == 0) { // from the server: replies, one after the other
                const auto *data = xcb_record_enable_context_data(reply);
                const int length = xcb_record_enable_context_data_length(reply);
                for (int at = 0; at + 32 <= length;) {
                    uint32_t words = 0;
                    std::memcpy(&words, data + at + 4, 4);
                    if (data[at] == 1)
                        ++m_replies;
                    at += 32 + (data[at] == 1 ? int(words) * 4 : 0);
                }
            }
            std::free(reply);
            if (category == 5) // end of data
                return;
        }
    }

    xcb_connection_t *m_control;
    xcb_connection_t *m_data = nullptr;
    xcb_record_context_t m_context = 0;
    std::atomic<long> m_replies{0};
    std::thread m_thread;
};

// The process at the other end of the display connection: the X server.
pid_t serverPid(xcb_connection_t *c)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(xcb_get_file_descriptor(c), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return -1;
    return cred.pid;
}

// The window manager that works for the program's display: an openbox that
// is a child of this probe's parent. -1 when there is none.
pid_t windowManagerPid()
{
    const pid_t parent = getppid();
    pid_t found = -1;
    DIR *dir = opendir("/proc");
    if (!dir)
        return -1;
    while (const dirent *e = readdir(dir)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9')
            continue;
        const std::string proc = std::string("/proc/") + e->d_name;
        std::ifstream comm(proc + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name == "openbox" && statusField(proc + "/status", "PPid") == parent) {
            found = pid_t(std::atol(e->d_name));
            break;
        }
    }
    closedir(dir);
    return found;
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

// The window named |title| in the tree under |w| (a window manager's frame
// holds the program's window a level or two down), or XCB_NONE.
xcb_window_t findNamed(xcb_connection_t *c, xcb_window_t w, const std::string &title,
                       xcb_atom_t netWmName, xcb_atom_t utf8)
{
    if (windowName(c, w, netWmName, utf8) == title)
        return w;
    auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!tree)
        return XCB_NONE;
    xcb_window_t found = XCB_NONE;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int n = 0; n < xcb_query_tree_children_length(tree) && found == XCB_NONE; ++n)
        found = findNamed(c, children[n], title, netWmName, utf8);
    std::free(tree);
    return found;
}

// Asks the window manager to iconify |w| and waits until it has.
bool minimize(xcb_connection_t *c, xcb_window_t root, xcb_window_t w)
{
    const xcb_atom_t changeState = atom(c, "WM_CHANGE_STATE");
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = w;
    message.type = changeState;
    message.data.data32[0] = 3; // IconicState
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
    for (int n = 0; n < 400; ++n) {
        auto *reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, wmState, wmState, 0, 2), nullptr);
        const bool iconic = reply && xcb_get_property_value_length(reply) >= 4
                            && *static_cast<const uint32_t *>(xcb_get_property_value(reply)) == 3;
        std::free(reply);
        if (iconic)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    std::string title;
    uint32_t ink = 0;
    double settle = 1;
    double measureAt = 0;
    double seconds = 20;
    bool iconify = false;
    bool roundTrips = false;
    std::string evictList;
    std::string filesOut;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--minimize") {
            iconify = true;
            continue;
        }
        if (a == "--round-trips") {
            roundTrips = true;
            continue;
        }
        if (i + 1 >= argc)
            die("missing value after " + a);
        if (a == "--name")
            title = argv[++i];
        else if (a == "--ink")
            ink = uint32_t(std::strtoul(argv[++i], nullptr, 16));
        else if (a == "--settle")
            settle = std::atof(argv[++i]);
        else if (a == "--measure-at")
            measureAt = std::atof(argv[++i]);
        else if (a == "--seconds")
            seconds = std::atof(argv[++i]);
        else if (a == "--evict")
            evictList = argv[++i];
        else if (a == "--files-out")
            filesOut = argv[++i];
        else
            die("unknown option " + a);
    }
    if (title.empty() || i >= argc)
        die("usage: velmora-probe --name TITLE --ink RRGGBB [--settle S | --measure-at T] "
            "[--seconds S] [--minimize] [--round-trips] [--evict LIST] [--files-out LIST] "
            "-- PROGRAM ARGS...");

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        die("cannot open the display");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t netWmName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const pid_t server = serverPid(c);
    // Without a window manager the program's top-level windows are children
    // of the root, whose map events this asks for; with one, their frames are.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    std::optional<ReplyCounter> replies;
    if (roundTrips)
        replies.emplace(c);
    const pid_t windowManager = windowManagerPid();

    if (!evictList.empty())
        evict(evictList);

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
                window = findNamed(c, map->window, title, netWmName, utf8);
                if (window != XCB_NONE)
                    mapMs = at;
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
    if (iconify && !minimize(c, root, window)) {
        stop();
        die("the window manager did not iconify the window");
    }

    if (measureAt > 0) {
        const double wait = measureAt - wallClock();
        if (wait < 0) {
            stop();
            die("the window showed its text " + std::to_string(-wait)
                + " s after the measurement was to begin");
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    } else {
        std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    }
    const auto before = sample(pid);
    const auto serverBefore = sample(server);
    const auto wmBefore = windowManager > 0 ? sample(windowManager) : std::nullopt;
    const long repliesBefore = replies ? replies->replies() : 0;
    const auto measureStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const auto after = sample(pid);
    const auto serverAfter = sample(server);
    const auto wmAfter = windowManager > 0 ? sample(windowManager) : std::nullopt;
    const long repliesAfter = replies ? replies->replies() : 0;
    const double measured = std::max(msSince(measureStart) / 1000.0, 1e-3);
    const std::set<std::string> files = mappedFiles(pid);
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
    if (!filesOut.empty()) {
        std::ofstream out(filesOut);
        for (const std::string &file : files)
            out << file << '\n';
    }

    const double serverCpu = serverBefore && serverAfter
                                 ? (serverAfter->cpuMs - serverBefore->cpuMs) * 60.0 / measured
                                 : -1;
    if (roundTrips) {
        std::printf("map_ms=%.1f paint_ms=%.1f roundtrips_per_s=%.2f\n", mapMs, paintMs,
                    double(repliesAfter - repliesBefore) / measured);
    } else {
        std::printf("map_ms=%.1f paint_ms=%.1f cpu_ms_per_min=%.1f xcpu_ms_per_min=%.1f "
                    "rss_kib=%ld dirty_kib=%ld threads=%d vcsw_per_s=%.2f vcsw_all_per_s=%.2f",
                    mapMs, paintMs, (after->cpuMs - before->cpuMs) * 60.0 / measured, serverCpu,
                    after->rssKib, after->privateDirtyKib, after->threads,
                    double(after->voluntary - before->voluntary) / measured,
                    double(after->voluntaryAll - before->voluntaryAll) / measured);
        if (wmBefore && wmAfter)
            std::printf(" wmcpu_ms_per_min=%.1f",
                        (wmAfter->cpuMs - wmBefore->cpuMs) * 60.0 / measured);
        std::printf("\n");
    }
    xcb_disconnect(c);
    return 0;
}
