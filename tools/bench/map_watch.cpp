// qvlk-map-watch: starts a program and measures, from outside, the time to
// its first shown window (the X server's MapNotify for a top-level window of
// that process) and its peak resident memory (VmHWM) once it has settled.
// Run it on an X server without a window manager (Xvfb), where the program's
// own map request is what shows the window.
//
// usage: qvlk-map-watch SETTLE_MS program [arguments...]
// prints: startup_ms=<ms> peak_kb=<kB>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: qvlk-map-watch SETTLE_MS program [arguments...]\n", stderr);
        return 2;
    }
    const int settleMs = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("qvlk-map-watch: no X display\n", stderr);
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[2], argv + 2);
        std::perror("qvlk-map-watch: exec");
        _exit(127);
    }

    double startupMs = -1;
    const auto deadline = start + std::chrono::seconds(30);
    while (startupMs < 0 && std::chrono::steady_clock::now() < deadline) {
        if (!XPending(display)) {
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            poll(&p, 1, 100);
            if (waitpid(child, nullptr, WNOHANG) == child) {
                std::fputs("qvlk-map-watch: the program ended before showing a window\n", stderr);
                return 1;
            }
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify || event.xmap.event != root || event.xmap.override_redirect)
            continue;
        const auto mapped = std::chrono::steady_clock::now();
        // Only the program's own window counts; a window without the property
        // can only be its own here, as nothing else runs on this display.
        const long pid = windowPid(display, event.xmap.window);
        if (pid != -1 && pid != child)
            continue;
        startupMs = std::chrono::duration<double, std::milli>(mapped - start).count();
    }
    if (startupMs < 0) {
        std::fputs("qvlk-map-watch: no window within 30 s\n", stderr);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long peakKb = statusKb(child, "VmHWM");
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    std::printf("startup_ms=%.1f peak_kb=%ld\n", startupMs, peakKb);
    return peakKb > 0 ? 0 : 1;
}
