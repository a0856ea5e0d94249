#include "serial/delay.h"

#include <thread>

namespace qvlk {

void ClockDelay::unit()
{
    // sleep_until on steady_clock: a short or interrupted sleep still lasts the
    // whole unit, and changes of the wall clock do not shorten it.
    const auto end = std::chrono::steady_clock::now() + length_;
    while (std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_until(end);
}

} // namespace qvlk
