#include "cli/stop_signal.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace qvlk::cli {
namespace {

std::atomic<int> asked{0};
std::atomic<bool> portsStarted{false};
std::atomic<int> holds{0};

// A byte in it while a stop is asked.
class StopPipe {
public:
    StopPipe()
    {
        if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0)
            fds_[0] = fds_[1] = -1;
    }
    int readEnd() const { return fds_[0]; }
    void fill() const { [[maybe_unused]] const auto n = ::write(fds_[1], "s", 1); }
    void drain() const
    {
        char bytes[64];
        while (::read(fds_[0], bytes, sizeof bytes) > 0) {
        }
    }

private:
    int fds_[2] = {-1, -1};
};

const StopPipe& stopPipe()
{
    static const StopPipe pipe;
    return pipe;
}

void say(std::string_view text)
{
    // Only what is safe while other threads may hold the streams' locks.
    while (!text.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Before any port has been opened, nothing was sent: the program ends at once.
// Otherwise the ports' threads stop at their next unit and the run reports
// each port and ends; this ends it only if that takes far longer than a run's
// pace (a thread held by a FIFO nobody reads), and never during a hold.
[[noreturn]] void endAfterStop(int signal)
{
    using namespace std::chrono_literals;
    if (!portsStarted.load()) {
        say("qvlk: stopped by " + signalName(signal) + "; nothing was sent\n");
        ::_exit(128 + signal);
    }
    const auto limit = std::chrono::steady_clock::now() + 2s;
    while (holds.load() > 0 || std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(5ms);
    say("qvlk: stopped by " + signalName(signal) + "\n");
    ::_exit(128 + signal);
}

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void watchStopSignals()
{
    const sigset_t set = stopSignals();
    stopPipe();
    // Every thread started later inherits the mask, so only the watcher takes them.
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        int signal = 0;
        while (::sigwait(&set, &signal) != 0 || signal == 0) {
        }
        askStop(signal);
        endAfterStop(signal);
    }).detach();
}

int stopSignal() { return asked.load(); }

void askStop(int signal)
{
    asked.store(signal);
    if (signal)
        stopPipe().fill();
    else
        stopPipe().drain();
}

int stopAskedFd() { return stopPipe().readEnd(); }

std::string signalName(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    }
    return "signal " + std::to_string(signal);
}

void portsStart() { portsStarted.store(true); }

StopHeld::StopHeld(Delay& delay) : delay_(dynamic_cast<StoppableDelay*>(&delay))
{
    if (delay_)
        delay_->held_ = true;
    ++holds;
}

StopHeld::~StopHeld()
{
    if (delay_)
        delay_->held_ = false;
    --holds;
}

} // namespace qvlk::cli
