/*
 * Waits with one poll() over a non-blocking pipe, the stop descriptor and the watcher's
 * descriptors, and reports which of them became readable. wake() puts a byte in the pipe and
 * wait() drains it, so several wakes may be reported as one.
 */
#include "cli/watch/watch_wait.h"

#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace qvlk::cli {

LoopWait::LoopWait()
{
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        pipe_[0] = pipe_[1] = -1;
}

LoopWait::~LoopWait()
{
    for (const int fd : pipe_)
        if (fd >= 0)
            ::close(fd);
}

void LoopWait::wake() { [[maybe_unused]] const auto n = ::write(pipe_[1], "x", 1); }

Woken LoopWait::wait(const DeviceWatcher& watcher, int stopFd, bool stopping)
{
    // Once stopping, the stop is no longer waited on: it stays readable.
    std::vector<pollfd> fds{{pipe_[0], POLLIN, 0}, {stopping ? -1 : stopFd, POLLIN, 0}};
    // Entries 0 and 1 are fixed, so the watcher's start at index 2. poll() skips an entry whose
    // descriptor is negative.
    for (const int fd : watcher.fds())
        fds.push_back({fd, POLLIN, 0});
    const auto interval = watcher.pollInterval();
    const int timeout = interval ? static_cast<int>(interval->count()) : -1;
    const int n = ::poll(fds.data(), fds.size(), timeout);
    Woken woken;
    if (n < 0)
        return woken;
    woken.stop = (fds[1].revents & POLLIN) != 0;
    if (fds[0].revents & POLLIN) {
        woken.finished = true;
        char drained[64];
        while (::read(pipe_[0], drained, sizeof drained) > 0) {
        }
    }
    // A timeout means devices are due only when the watcher gave an interval.
    woken.devices = n == 0 && interval;
    for (std::size_t i = 2; i < fds.size(); ++i)
        woken.devices = woken.devices || (fds[i].revents & POLLIN);
    return woken;
}

} // namespace qvlk::cli
