// The wait of a loop of threads on POSIX: a wake from another thread, the
// stop's descriptor, the watched descriptors and the interval, each told
// apart, and nothing told twice.

#include "platform/loop_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace qvlk::test {
namespace {

using std::chrono::milliseconds;

// A pipe that is readable once something was put in it.
class Pipe {
public:
    Pipe() { EXPECT_EQ(::pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0); }
    ~Pipe()
    {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int readEnd() const { return fds_[0]; }
    void fill() const { [[maybe_unused]] const auto n = ::write(fds_[1], "x", 1); }

private:
    int fds_[2] = {-1, -1};
};

bool same(const Woken& a, const Woken& b) { return a.stop == b.stop && a.woken == b.woken && a.ready == b.ready; }

constexpr milliseconds kShort{30};

TEST(LoopWait, WakeFromAnotherThreadIsToldOnce)
{
    LoopWait wait;
    Pipe stop;
    // Taken before the waker starts, whose sleep may begin before this line.
    const auto began = std::chrono::steady_clock::now();
    std::thread waker([&] {
        std::this_thread::sleep_for(kShort);
        wait.wake();
    });
    const Woken first = wait.wait({}, std::nullopt, stop.readEnd(), false);
    waker.join();
    EXPECT_TRUE(same(first, Woken{.woken = true}));
    EXPECT_GE(std::chrono::steady_clock::now() - began, kShort);
    // Wakes that came before a wait are one: the wait after it runs to its
    // interval.
    wait.wake();
    wait.wake();
    EXPECT_TRUE(same(wait.wait({}, kShort, stop.readEnd(), false), Woken{.woken = true}));
    EXPECT_TRUE(same(wait.wait({}, kShort, stop.readEnd(), false), Woken{.ready = true}));
}

TEST(LoopWait, StopIsWaitedForOnlyUntilTheLoopIsStopping)
{
    LoopWait wait;
    Pipe stop;
    stop.fill();
    EXPECT_TRUE(same(wait.wait({}, std::nullopt, stop.readEnd(), false), Woken{.stop = true}));
    // The stop stays readable; a loop that stops already waits for the rest.
    EXPECT_TRUE(same(wait.wait({}, kShort, stop.readEnd(), true), Woken{.ready = true}));
}

TEST(LoopWait, InputOnAWatchedDescriptorIsReady)
{
    LoopWait wait;
    Pipe stop;
    Pipe quiet;
    Pipe watched;
    watched.fill();
    EXPECT_TRUE(same(wait.wait({quiet.readEnd(), watched.readEnd()}, std::nullopt, stop.readEnd(), false),
                     Woken{.ready = true}));
}

} // namespace
} // namespace qvlk::test
