#include "platform/device_chain.h"

namespace qvlk {

// Windows has no udev: what it knows of a port is in its device manager.
std::vector<DeviceLevel> deviceChain(const std::string& /*path*/) { return {}; }

} // namespace qvlk
