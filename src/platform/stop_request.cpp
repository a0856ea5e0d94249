#include "platform/stop_request.h"

#include "platform/stop_request_system.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace qvlk {
namespace {

std::atomic<int> asked{0};
std::atomic<bool> portsStarted{false};
std::atomic<int> holds{0};
// Set before any other thread starts, read only after.
std::string programName;

} // namespace

void watchStopRequests(const std::string& program)
{
    programName = program;
    installStopWatcher();
}

int stopRequested() { return asked.load(); }

void requestStop(int request)
{
    asked.store(request);
    noteStopRequest(request);
}

int stopExitStatus(int request) { return 128 + request; }

void markPortsStarted() { portsStarted.store(true); }

StopHold::StopHold() { ++holds; }

StopHold::~StopHold() { --holds; }

// Once the ports run, their threads stop at their next step and the run
// reports each port and ends; this ends it only if that takes far longer
// than a run's pace (a thread held by a pipe nobody reads), and never
// during a hold.
void endAfterStop(int request)
{
    using namespace std::chrono_literals;
    requestStop(request);
    const std::string stopped = programName + ": stopped by " + stopRequestName(request);
    if (!portsStarted.load())
        endProcessNow(stopped + "; nothing was sent\n", stopExitStatus(request));
    const auto limit = std::chrono::steady_clock::now() + 2s;
    while (holds.load() > 0 || std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(5ms);
    endProcessNow(stopped + "\n", stopExitStatus(request));
}

} // namespace qvlk
