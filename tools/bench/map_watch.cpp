// qvlk-map-watch: starts a program and measures, from outside, two moments of
// its start-up and its peak memory:
//   - mapped: the X server's MapNotify for a top-level window of the program;
//   - painted: the first DamageNotify on that window, the moment the server
//     has the program's pixels for it. Qt windows have no background the
//     server would paint on their own, so that damage is the program's frame;
//   - peak resident memory (VmHWM) once it has settled.
// Run it on an X server without a window manager (Xvfb), where the program's
// own map request is what shows the window. The pointer is parked in the
// screen's bottom-right corner first, away from any window, so that a
// software cursor never draws into one.
//
// usage: qvlk-map-watch SETTLE_MS program [arguments...]
// prints: mapped_ms=<ms> painted_ms=<ms> peak_kb=<kB>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

long windowPid(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return -1;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success &&
        data && items == 1 && format == 32)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

long statusKb(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

// A window the program creates may be gone before its damage object is made,
// or be destroyed with it still watched: those errors are expected.
int ignoreVanishedWindows(Display*, XErrorEvent*) { return 0; }

double msSince(Clock::time_point start, Clock::time_point moment)
{
    return std::chrono::duration<double, std::milli>(moment - start).count();
}

// The display, with the DAMAGE extension whose first event number it sets;
// nothing (said on stderr) without either.
Display* openDisplay(int& damageEvent)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("qvlk-map-watch: no X display\n", stderr);
        return nullptr;
    }
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fputs("qvlk-map-watch: the X server has no DAMAGE extension\n", stderr);
        return nullptr;
    }
    int damageMajor = 1, damageMinor = 1;
    XDamageQueryVersion(display, &damageMajor, &damageMinor);
    return display;
}

struct Times {
    double mappedMs = -1;
    double paintedMs = -1;
    bool ended = false; // the program ended first
};

// When the program's first top-level window was mapped and first painted.
Times watchFirstPaint(Display* display, Window root, int damageEvent, pid_t child, Clock::time_point start)
{
    // Every top-level window is watched from its creation, before the program
    // can draw into it; only damage to the window that was mapped counts.
    std::set<Window> created;
    Window shown = None;
    Times times;
    const auto deadline = start + std::chrono::seconds(30);
    while (times.paintedMs < 0 && Clock::now() < deadline) {
        if (!XPending(display)) {
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            poll(&p, 1, 100);
            if (waitpid(child, nullptr, WNOHANG) == child) {
                std::fputs("qvlk-map-watch: the program ended before painting a window\n", stderr);
                times.ended = true;
                return times;
            }
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        const auto now = Clock::now();
        if (event.type == CreateNotify && event.xcreatewindow.parent == root &&
            !event.xcreatewindow.override_redirect) {
            XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
            created.insert(event.xcreatewindow.window);
            XFlush(display);
        } else if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect &&
                   shown == None) {
            // Only the program's own window counts; a window without the
            // property can only be its own here, as nothing else runs on this
            // display.
            const long pid = windowPid(display, event.xmap.window);
            if ((pid != -1 && pid != child) || !created.count(event.xmap.window))
                continue;
            shown = event.xmap.window;
            times.mappedMs = msSince(start, now);
        } else if (event.type == damageEvent + XDamageNotify) {
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            if (shown != None && damage.drawable == shown)
                times.paintedMs = msSince(start, now);
        }
    }
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: qvlk-map-watch SETTLE_MS program [arguments...]\n", stderr);
        return 2;
    }
    const int settleMs = std::atoi(argv[1]);
    int damageEvent = 0;
    Display* display = openDisplay(damageEvent);
    if (!display)
        return 1;
    XSetErrorHandler(ignoreVanishedWindows);
    const Window root = DefaultRootWindow(display);
    const Screen* screen = DefaultScreenOfDisplay(display);
    XWarpPointer(display, None, root, 0, 0, 0, 0, WidthOfScreen(screen) - 1, HeightOfScreen(screen) - 1);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[2], argv + 2);
        std::perror("qvlk-map-watch: exec");
        _exit(127);
    }

    const Times times = watchFirstPaint(display, root, damageEvent, child, start);
    if (times.ended)
        return 1;
    const double mappedMs = times.mappedMs, paintedMs = times.paintedMs;
    if (paintedMs < 0) {
        std::fputs(mappedMs < 0 ? "qvlk-map-watch: no window within 30 s\n"
                                : "qvlk-map-watch: the window was not painted within 30 s\n",
                   stderr);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long peakKb = statusKb(child, "VmHWM");
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    std::printf("mapped_ms=%.1f painted_ms=%.1f peak_kb=%ld\n", mappedMs, paintedMs, peakKb);
    return peakKb > 0 ? 0 : 1;
}
