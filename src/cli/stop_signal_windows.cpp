#include "cli/stop_signal.h"

#include "platform/stop_request.h"

namespace qvlk::cli {

void watchStopSignals() { watchStopRequests("qvlk"); }

int stopSignal() { return stopRequested(); }

void askStop(int signal) { requestStop(signal); }

// Only watch waits on a descriptor, and watch does not run on Windows.
int stopAskedFd() { return -1; }

std::string signalName(int signal) { return stopRequestName(signal); }

void portsStart() { markPortsStarted(); }

StopHeld::StopHeld(Delay& delay) : delay_(dynamic_cast<StoppableDelay*>(&delay))
{
    if (delay_)
        delay_->held_ = true;
}

StopHeld::~StopHeld()
{
    if (delay_)
        delay_->held_ = false;
}

} // namespace qvlk::cli
