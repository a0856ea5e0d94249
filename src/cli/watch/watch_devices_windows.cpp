/*
 * Opens a polled watcher for the globs, with systemSerialPorts() as its port list.
 */
#include "cli/watch/watch_polled.h"

namespace qvlk::cli {

std::variant<std::unique_ptr<DeviceWatcher>, std::string> DeviceWatcher::open(const std::vector<std::string>& globs)
{
    return openPolledPorts(globs, [] { return systemSerialPorts(); });
}

} // namespace qvlk::cli
