#include "platform/device_watcher.h"

#include "platform/polled_port_watcher.h"
#include "platform/serial_ports.h"

namespace qvlk {

OpenedWatcher openDeviceWatcher(const std::vector<std::string>& globs)
{
    return openPolledPorts(globs, [] { return systemSerialPorts(); });
}

} // namespace qvlk
