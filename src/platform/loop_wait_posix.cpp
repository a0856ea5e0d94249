/*
 * Waits for a wake, a stop and watched input in one poll call. wake() writes a byte into a
 * non-blocking pipe; wait() polls its read end in slot 0, the stop descriptor in slot 1 and the
 * caller's from slot 2. The byte stays until a wait drains it, so a wake between two waits is not
 * lost.
 */
#include "platform/loop_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace qvlk {

// The pipe a wake writes into, and the wait polls with the rest.
struct LoopWait::State {
    int pipe[2] = {-1, -1};
};

LoopWait::LoopWait() : state_(std::make_unique<State>())
{
    if (::pipe2(state_->pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        state_->pipe[0] = state_->pipe[1] = -1;
}

LoopWait::~LoopWait()
{
    for (const int fd : state_->pipe)
        if (fd >= 0)
            ::close(fd);
}

// A full pipe fails the write at once, but what it already holds ends the wait anyway.
void LoopWait::wake() { [[maybe_unused]] const auto n = ::write(state_->pipe[1], "x", 1); }

Woken LoopWait::wait(const std::vector<int>& watched, std::optional<std::chrono::milliseconds> interval, int stopFd,
                     bool stopping)
{
    // poll skips negative descriptors, so a -1 keeps its slot and the indexes below hold.
    const int wakeFd = state_->pipe[0];
    // Once stopping, the stop is no longer waited on: it stays readable.
    std::vector<pollfd> fds{{wakeFd, POLLIN, 0}, {stopping ? -1 : stopFd, POLLIN, 0}};
    for (const int fd : watched)
        fds.push_back({fd, POLLIN, 0});
    const int timeout = interval ? static_cast<int>(interval->count()) : -1;
    const int n = ::poll(fds.data(), fds.size(), timeout);
    Woken woken;
    if (n < 0)
        return woken;
    woken.stop = (fds[1].revents & POLLIN) != 0;
    if (fds[0].revents & POLLIN) {
        woken.woken = true;
        char drained[64];
        while (::read(wakeFd, drained, sizeof drained) > 0) {
        }
    }
    woken.ready = n == 0 && interval;
    for (std::size_t i = 2; i < fds.size(); ++i)
        woken.ready = woken.ready || (fds[i].revents & POLLIN);
    return woken;
}

} // namespace qvlk
