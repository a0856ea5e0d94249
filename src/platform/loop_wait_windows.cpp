#include "platform/loop_wait.h"

#include "platform/stop_request.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace qvlk {
namespace {

using Clock = std::chrono::steady_clock;

// How soon Ctrl-C is seen: the console's handler ends the program two
// seconds after the request unless the ports have reported by then.
constexpr std::chrono::milliseconds kStopCheck{50};

} // namespace

// A wake is a flag under the mutex, told of through the condition variable.
struct LoopWait::State {
    std::mutex mutex;
    std::condition_variable woken;
    bool pending = false;
    Clock::time_point lastPoll = Clock::now();
};

LoopWait::LoopWait() : state_(std::make_unique<State>()) {}

LoopWait::~LoopWait() = default;

void LoopWait::wake()
{
    {
        const std::lock_guard lock(state_->mutex);
        state_->pending = true;
    }
    state_->woken.notify_one();
}

Woken LoopWait::wait(const std::vector<int>& /*fds*/, std::optional<std::chrono::milliseconds> interval, int /*stopFd*/,
                     bool stopping)
{
    State& s = *state_;
    Woken woken;
    std::unique_lock lock(s.mutex);
    for (;;) {
        const auto now = Clock::now();
        if (interval && now - s.lastPoll >= *interval) {
            s.lastPoll = now;
            woken.ready = true;
        }
        woken.stop = !stopping && stopRequested() != 0;
        woken.woken = std::exchange(s.pending, false);
        if (woken.ready || woken.stop || woken.woken)
            return woken;
        auto until = now + kStopCheck;
        if (interval)
            until = std::min(until, s.lastPoll + *interval);
        s.woken.wait_until(lock, until, [&s] { return s.pending; });
    }
}

} // namespace qvlk
