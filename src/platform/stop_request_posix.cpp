#include "platform/stop_request.h"

#include "platform/stop_request_system.h"

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace qvlk {
namespace {

// A byte in it while a stop is asked, for a loop that waits on descriptors.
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

std::string stopRequestName(int request)
{
    switch (request) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    }
    return "signal " + std::to_string(request);
}

int stopRequestFd() { return stopPipe().readEnd(); }

void installStopWatcher()
{
    const sigset_t set = stopSignals();
    stopPipe();
    // Every thread started later inherits the mask, so only the watcher takes them.
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        int signal = 0;
        while (::sigwait(&set, &signal) != 0 || signal == 0) {
        }
        endAfterStop(signal);
    }).detach();
}

void noteStopRequest(int request)
{
    if (request)
        stopPipe().fill();
    else
        stopPipe().drain();
}

void endProcessNow(std::string_view message, int status)
{
    while (!message.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, message.data(), message.size());
        if (n <= 0)
            break;
        message.remove_prefix(static_cast<std::size_t>(n));
    }
    ::_exit(status);
}

} // namespace qvlk
