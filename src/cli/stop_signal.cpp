/*
 * Waits one clock unit, throwing Stopped before or after it unless held.
 */
#include "cli/stop_signal.h"

namespace qvlk::cli {

void StoppableDelay::unit()
{
    if (!held_ && stopSignal())
        throw Stopped{stopSignal()};
    clock_.unit();
    if (!held_ && stopSignal())
        throw Stopped{stopSignal()};
}

} // namespace qvlk::cli
