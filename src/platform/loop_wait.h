#pragma once
// What a loop of threads waits for: a wake from one of its threads, the
// user's stop, and the descriptors or the interval it watches, each system in
// its own way (a pipe woken into and poll, or a condition variable and the
// stop request asked for at short steps).

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace qvlk {

struct Woken {
    bool stop = false;
    bool woken = false; // wake() was called since the last wait
    bool ready = false; // a descriptor has input, or the interval has passed
};

class LoopWait {
public:
    LoopWait();
    ~LoopWait();
    LoopWait(const LoopWait&) = delete;
    LoopWait& operator=(const LoopWait&) = delete;

    // From any thread: the wait returns with woken.
    void wake();
    // Blocks until something came: input on one of fds, or interval since the
    // last time it was ready by the interval. stopFd (POSIX) is readable once
    // a stop is asked; where there is none (-1 on Windows) the stop request is
    // asked for. Once stopping, the stop is no longer waited for.
    Woken wait(const std::vector<int>& fds, std::optional<std::chrono::milliseconds> interval, int stopFd,
               bool stopping);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qvlk
