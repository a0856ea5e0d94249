/*
 * Looks for a stop on both sides of a delay unit, unless a StopHeld is alive.
 */
#include "cli/stop_signal.h"

namespace qvlk::cli {

void StoppableDelay::unit()
{
    if (!held_ && stopRequested())
        throw Stopped{stopRequested()};
    clock_.unit();
    // Catches a stop asked while the unit was running.
    if (!held_ && stopRequested())
        throw Stopped{stopRequested()};
}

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
