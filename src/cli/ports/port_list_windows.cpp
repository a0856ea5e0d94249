#include "cli/ports/port_list.h"

#include "platform/natural_order.h"
#include "platform/port_name.h"
#include "platform/serial_ports.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace qvlk::cli {
namespace {

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// The registry's list; the root is the POSIX tree's and means nothing here.
std::vector<ListedPort> listSerialPorts(const std::string& /*root*/)
{
    std::vector<ListedPort> out;
    const auto listed = systemSerialPorts();
    if (const auto* ports = std::get_if<std::vector<SystemPort>>(&listed))
        for (const SystemPort& port : *ports)
            out.push_back({port.name, {}});
    return out;
}

// Windows has no udev: nothing is known of a port beyond its name.
std::vector<DeviceLevel> deviceChain(const std::string& /*path*/) { return {}; }

std::variant<std::vector<std::string>, std::string> expandPorts(const std::vector<std::string>& values)
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    // COM3, com3 and \\.\COM3 are one port.
    auto add = [&](const std::string& port) {
        if (seen.insert(upper(portOpenName(port))).second)
            out.push_back(port);
    };
    for (const std::string& value : values) {
        if (value.find_first_of("*?") == std::string::npos) {
            add(value);
            continue;
        }
        std::vector<std::string> found;
        for (const ListedPort& listed : listSerialPorts("/"))
            if (portNameMatches(portShortName(value), listed.path))
                found.push_back(listed.path);
        if (found.empty())
            return "--port " + value + ": no device matches; 'qvlk ports' lists the serial devices of this machine";
        std::sort(found.begin(), found.end(), naturalLess);
        for (const std::string& port : found)
            add(port);
    }
    return out;
}

} // namespace qvlk::cli
