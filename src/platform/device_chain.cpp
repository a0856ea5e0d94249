#include "platform/device_chain.h"

namespace qvlk {

bool serialLineChain(const std::vector<DeviceLevel>& chain)
{
    return chain.size() >= 2 && chain.front().subsystem == "tty";
}

} // namespace qvlk
