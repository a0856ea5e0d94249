#include "platform/port_name.h"

#include "platform/conversions.h"
#include "platform/serial_ports.h"

namespace qvlk {

// Windows has no glob of paths that finds ports: the registry's list is
// matched by name. A list that cannot be read matches nothing.
std::vector<std::string> portsMatching(const std::string& glob)
{
    std::vector<std::string> found;
    const auto listed = systemSerialPorts();
    if (const auto* ports = std::get_if<std::vector<SystemPort>>(&listed))
        for (const SystemPort& port : *ports)
            if (portNameMatches(portShortName(glob), port.name))
                found.push_back(port.name);
    return found;
}

std::string portIdentity(const std::string& given) { return upperCase(portOpenName(given)); }

} // namespace qvlk
