#include "cli/watch/watch_wait.h"

#include "cli/stop_signal.h"

#include <algorithm>
#include <utility>

namespace qvlk::cli {
namespace {

// How soon Ctrl-C is seen: the console's handler ends the program two
// seconds after the request unless the ports have reported by then.
constexpr std::chrono::milliseconds kStopCheck{50};

} // namespace

LoopWait::LoopWait() = default;

LoopWait::~LoopWait() = default;

void LoopWait::wake()
{
    {
        const std::lock_guard lock(mutex_);
        pending_ = true;
    }
    woken_.notify_one();
}

Woken LoopWait::wait(const DeviceWatcher& watcher, int /*stopFd*/, bool stopping)
{
    using Clock = std::chrono::steady_clock;
    const auto interval = watcher.pollInterval();
    Woken woken;
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto now = Clock::now();
        if (interval && now - lastPoll_ >= *interval) {
            lastPoll_ = now;
            woken.devices = true;
        }
        woken.stop = !stopping && stopRequested() != 0;
        woken.finished = std::exchange(pending_, false);
        if (woken.devices || woken.stop || woken.finished)
            return woken;
        auto until = now + kStopCheck;
        if (interval)
            until = std::min(until, lastPoll_ + *interval);
        woken_.wait_until(lock, until, [this] { return pending_; });
    }
}

} // namespace qvlk::cli
