#include "sim/pty_server.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace qvlk::sim {

namespace {

[[noreturn]] void fail(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void setFdFlags(int fd, bool nonBlocking)
{
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    if (nonBlocking)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

PtyServer::PtyServer(Options options) : module_(options) {}

PtyServer::~PtyServer()
{
    stop();
}

void PtyServer::setFrameLog(FrameLog log)
{
    std::lock_guard lock(mutex_);
    log_ = std::move(log);
}

std::string PtyServer::start()
{
    if (running_)
        return path_;
    try {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0)
            fail("posix_openpt");
        if (::grantpt(master_) != 0)
            fail("grantpt");
        if (::unlockpt(master_) != 0)
            fail("unlockpt");
        const char* name = ::ptsname(master_);
        if (name == nullptr)
            fail("ptsname");
        path_ = name;
        setFdFlags(master_, true);

        // Raw from the start, so that nothing written before the tool sets the
        // line up is echoed or translated.
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
        if (slave_ < 0)
            fail("open pseudo-terminal slave");
        setFdFlags(slave_, false);
        termios tio{};
        if (::tcgetattr(slave_, &tio) != 0)
            fail("tcgetattr");
        ::cfmakeraw(&tio);
        if (::tcsetattr(slave_, TCSANOW, &tio) != 0)
            fail("tcsetattr");

        int wake[2];
        if (::pipe(wake) != 0)
            fail("pipe");
        wakeRead_ = wake[0];
        wakeWrite_ = wake[1];
        setFdFlags(wakeRead_, true);
        setFdFlags(wakeWrite_, true);

        running_ = true;
        thread_ = std::thread(&PtyServer::serve, this);
    } catch (...) {
        running_ = false;
        closeFd(wakeRead_);
        closeFd(wakeWrite_);
        closeFd(slave_);
        closeFd(master_);
        path_.clear();
        throw;
    }
    return path_;
}

void PtyServer::stop()
{
    if (thread_.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const auto n = ::write(wakeWrite_, &byte, 1);
        thread_.join();
    }
    running_ = false;
    closeFd(wakeRead_);
    closeFd(wakeWrite_);
    closeFd(slave_);
    closeFd(master_);
}

void PtyServer::serve()
{
    // Waits until the master takes more bytes; false once stop() has been asked for.
    auto waitWritable = [this] {
        pollfd fds[2] = {{master_, POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
        }
        return fds[1].revents == 0;
    };
    // The wake pipe alone, used as a sleep that stop() can cut short.
    auto sleepFor = [this](int ms) {
        pollfd fd{wakeRead_, POLLIN, 0};
        while (::poll(&fd, 1, ms) < 0 && errno == EINTR) {
        }
        return fd.revents == 0;
    };

    std::vector<std::uint8_t> buffer(256);
    while (true) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        const ssize_t got = ::read(master_, buffer.data(), buffer.size());
        if (got <= 0) {
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // No reader on the other side for a moment; do not spin on it.
            if (!sleepFor(10))
                return;
            continue;
        }

        std::vector<std::uint8_t> reply;
        std::vector<Frame> fresh;
        FrameLog log;
        int delayMs = 0;
        {
            std::lock_guard lock(mutex_);
            const std::size_t before = module_.frames().size();
            reply = module_.receive(std::span(buffer.data(), static_cast<std::size_t>(got)));
            const auto& frames = module_.frames();
            if (frames.size() > before)
                fresh.assign(frames.begin() + static_cast<std::ptrdiff_t>(before), frames.end());
            log = log_;
            delayMs = module_.options().answerDelayMs;
        }
        // Outside the lock, so that the log may look at the module through withModule().
        if (log)
            for (const auto& frame : fresh)
                log(frame);
        if (reply.empty())
            continue;
        if (delayMs > 0 && !sleepFor(delayMs))
            return;

        std::size_t sent = 0;
        while (sent < reply.size()) {
            const ssize_t w = ::write(master_, reply.data() + sent, reply.size() - sent);
            if (w > 0) {
                sent += static_cast<std::size_t>(w);
            } else if (w < 0 && errno == EINTR) {
                continue;
            } else if (w < 0 && errno == EAGAIN) {
                // The tool is not reading (a flood fills the line); wait without blocking stop().
                if (!waitWritable())
                    return;
            } else {
                break;
            }
        }
    }
}

} // namespace qvlk::sim
