#pragma once
// What the watch loop waits for: a configuration that finished (wake), the
// stop, and the devices' changes, on each system in its own way.

#include "cli/watch/watch_devices.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qvlk::cli {

struct Woken {
    bool stop = false;
    bool finished = false;
    bool devices = false; // time to take() the watcher's changes
};

class LoopWait {
public:
    LoopWait();
    ~LoopWait();
    LoopWait(const LoopWait&) = delete;
    LoopWait& operator=(const LoopWait&) = delete;

    // From any thread: the wait returns with finished.
    void wake();
    // Blocks until something came. stopFd (POSIX) is readable once a stop is
    // asked; where there is none (-1 on Windows) the stop request is asked
    // for. Once stopping, the stop is no longer waited for.
    Woken wait(const DeviceWatcher& watcher, int stopFd, bool stopping);

private:
#ifdef _WIN32
    std::mutex mutex_;
    std::condition_variable woken_;
    bool pending_ = false;
    std::chrono::steady_clock::time_point lastPoll_ = std::chrono::steady_clock::now();
#else
    int pipe_[2] = {-1, -1};
#endif
};

} // namespace qvlk::cli
