#include "sim/pty_server.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace qvlk::sim {

namespace {

using Clock = std::chrono::steady_clock;

// How long to wait before looking again at a master that has no slave open.
constexpr int kHangUpRetryMs = 20;

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

void setFdFlags(int fd, bool nonBlocking)
{
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    if (nonBlocking)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Makes the link, replacing only an earlier symbolic link.
void makeLink(const std::string& link, const std::string& target)
{
    struct stat st {};
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            throw std::runtime_error(link + " exists and is not a symbolic link; not replacing it");
        ::unlink(link.c_str());
    }
    if (::symlink(target.c_str(), link.c_str()) != 0)
        fail(("cannot create link " + link).c_str());
}

// Removes the link only while it still points at this line: a pseudo-terminal
// number is soon given to someone else.
void removeLink(const std::string& link, const std::string& target)
{
    if (link.empty() || target.empty())
        return;
    char buf[4096];
    const auto n = ::readlink(link.c_str(), buf, sizeof buf);
    if (n >= 0 && std::string_view(buf, static_cast<std::size_t>(n)) == target)
        ::unlink(link.c_str());
}

} // namespace

PtyServer::PtyServer(Options options) : module_(options) {}

PtyServer::~PtyServer() { stop(); }

void PtyServer::setFrameLog(FrameLog log)
{
    std::lock_guard lock(mutex_);
    log_ = std::move(log);
}

std::string PtyServer::start()
{
    if (running_)
        return path_;
    stop(); // what a line pulled by the server thread left behind
    try {
        openLine();
        watchCloses();
        openWakePipe();
        if (!link_.empty())
            makeLink(link_, path_);
        running_ = true;
        thread_ = std::thread(&PtyServer::serve, this);
    } catch (...) {
        running_ = false;
        closeAll();
        path_.clear();
        throw;
    }
    return path_;
}

void PtyServer::openLine()
{
    master_.reset(::posix_openpt(O_RDWR | O_NOCTTY));
    if (!master_.valid())
        fail("posix_openpt");
    if (::grantpt(master_.get()) != 0)
        fail("grantpt");
    if (::unlockpt(master_.get()) != 0)
        fail("unlockpt");
    const char* name = ::ptsname(master_.get());
    if (name == nullptr)
        fail("ptsname");
    path_ = name;
    setFdFlags(master_.get(), true);

    // Raw from the start, so that nothing written before the tool sets the
    // line up is echoed or translated.
    slave_.reset(::open(path_.c_str(), O_RDWR | O_NOCTTY));
    if (!slave_.valid())
        fail("open pseudo-terminal slave");
    setFdFlags(slave_.get(), false);
    termios tio{};
    if (::tcgetattr(slave_.get(), &tio) != 0)
        fail("tcgetattr");
    ::cfmakeraw(&tio);
    if (::tcsetattr(slave_.get(), TCSANOW, &tio) != 0)
        fail("tcsetattr");
}

// Added after the server's own open, so only other programs' closes are seen.
// Without it the server still runs; only a killed tool's exclusive mode then
// stays behind.
void PtyServer::watchCloses()
{
    closeWatch_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (closeWatch_.valid() &&
        ::inotify_add_watch(closeWatch_.get(), path_.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0)
        closeWatch_.reset();
}

void PtyServer::openWakePipe()
{
    int wake[2];
    if (::pipe(wake) != 0)
        fail("pipe");
    wakeRead_.reset(wake[0]);
    wakeWrite_.reset(wake[1]);
    setFdFlags(wakeRead_.get(), true);
    setFdFlags(wakeWrite_.get(), true);
}

void PtyServer::closeAll()
{
    wakeRead_.reset();
    wakeWrite_.reset();
    closeWatch_.reset();
    slave_.reset();
    master_.reset();
}

void PtyServer::stop()
{
    // The name goes before the line does.
    removeLink(link_, path_);
    if (thread_.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const auto n = ::write(wakeWrite_.get(), &byte, 1);
        thread_.join();
    }
    running_ = false;
    closeAll();
}

void PtyServer::pullLine()
{
    removeLink(link_, path_);
    running_ = false;
    closeWatch_.reset();
    slave_.reset();
    master_.reset();
}

void PtyServer::followCloses()
{
    alignas(inotify_event) char events[4096];
    bool closed = false;
    while (::read(closeWatch_.get(), events, sizeof events) > 0)
        closed = true;
    // Whoever closed it, the line is left as a real port is after its last close.
    // A tool still holding it loses only exclusive mode; its lock stays.
    if (closed)
        ::ioctl(slave_.get(), TIOCNXCL);
}

PtyServer::Wake PtyServer::wait(short events, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        int left = -1;
        if (timeoutMs >= 0) {
            const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            left = static_cast<int>(std::max<std::chrono::milliseconds::rep>(rest.count(), 0));
        }
        // Without events the master stays out: a hung-up master would end every poll at once.
        pollfd fds[3] = {{events != 0 ? master_.get() : -1, events, 0},
                         {wakeRead_.get(), POLLIN, 0},
                         {closeWatch_.get(), POLLIN, 0}};
        const int n = ::poll(fds, 3, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Wake::Stopped;
        }
        if (fds[1].revents != 0)
            return Wake::Stopped;
        if (fds[2].revents != 0)
            followCloses();
        if (n == 0 || fds[0].revents != 0)
            return Wake::Ready;
    }
}

void PtyServer::serve()
{
    try {
        serveLine();
    } catch (...) {
        // Out of memory, or a frame log that threw: the module goes quiet
        // instead of ending the whole program.
    }
    unsent_ = 0;
}

void PtyServer::serveLine()
{
    std::vector<std::uint8_t> buffer(256);
    while (true) {
        if (wait(POLLIN, -1) == Wake::Stopped)
            return;
        const ssize_t got = ::read(master_.get(), buffer.data(), buffer.size());
        if (got <= 0) {
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // No slave open at all for a moment; do not spin on it.
            if (wait(0, kHangUpRetryMs) == Wake::Stopped)
                return;
            continue;
        }
        const Taken taken = take(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)));
        // Outside the lock, so that the log may look at the module through withModule().
        if (taken.log)
            for (const auto& frame : taken.fresh)
                taken.log(frame);
        if (taken.pull) {
            // Out before the answer: the frame reached the module, its reply is lost.
            pulledOnce_ = true;
            pullLine();
            return;
        }
        if (taken.reply.empty())
            continue;
        if (taken.delayMs > 0 && wait(0, taken.delayMs) == Wake::Stopped)
            return;
        if (send(taken.reply) == Wake::Stopped)
            return;
    }
}

PtyServer::Taken PtyServer::take(std::span<const std::uint8_t> bytes)
{
    Taken taken;
    std::lock_guard lock(mutex_);
    const std::size_t before = module_.frames().size();
    taken.reply = module_.receive(bytes);
    const auto& frames = module_.frames();
    if (frames.size() > before)
        taken.fresh.assign(frames.begin() + static_cast<std::ptrdiff_t>(before), frames.end());
    taken.log = log_;
    taken.delayMs = module_.options().answerDelayMs;
    framesTaken_ += taken.fresh.size();
    const int unplugAfter = module_.options().unplugAfter;
    taken.pull = !pulledOnce_ && unplugAfter >= 0 && framesTaken_ >= static_cast<std::size_t>(unplugAfter);
    return taken;
}

PtyServer::Wake PtyServer::send(const std::vector<std::uint8_t>& reply)
{
    std::size_t sent = 0;
    while (sent < reply.size()) {
        const ssize_t w = ::write(master_.get(), reply.data() + sent, reply.size() - sent);
        if (w > 0) {
            sent += static_cast<std::size_t>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            // The tool is not reading (a flood fills the line); wait without blocking stop().
            unsent_ = reply.size() - sent;
            if (wait(POLLOUT, -1) == Wake::Stopped)
                return Wake::Stopped;
        } else {
            break;
        }
    }
    unsent_ = 0;
    return Wake::Ready;
}

} // namespace qvlk::sim
