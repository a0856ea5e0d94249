#include "cli/ports/port_list.h"

#include "platform/conversions.h"
#include "platform/natural_order.h"
#include "platform/port_details.h"
#include "platform/port_name.h"
#include "platform/serial_ports.h"

#include <algorithm>
#include <set>

namespace qvlk::cli {

// The registry's list; the root is the POSIX tree's and means nothing here.
std::variant<std::vector<ListedPort>, std::string> readSerialPortList(const std::string& /*root*/)
{
    const auto listed = systemSerialPorts();
    if (const auto* failure = std::get_if<std::string>(&listed))
        return *failure;
    std::vector<ListedPort> out;
    for (const SystemPort& port : std::get<std::vector<SystemPort>>(listed))
        out.push_back({port.name, {}});
    return out;
}

std::vector<ListedPort> listSerialPorts(const std::string& root)
{
    auto listed = readSerialPortList(root);
    if (auto* ports = std::get_if<std::vector<ListedPort>>(&listed))
        return std::move(*ports);
    return {};
}

// Windows has no udev: what it knows of a port is in its device manager.
std::vector<DeviceLevel> deviceChain(const std::string& /*path*/) { return {}; }

PortFacts describePort(const std::string& path)
{
    const auto details = systemPortDetails();
    const auto found = details.find(upperCase(portShortName(path)));
    return found == details.end() ? PortFacts{} : factsOf(found->second);
}

std::variant<std::vector<std::string>, std::string> expandPorts(const std::vector<std::string>& values)
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    // COM3, com3 and \\.\COM3 are one port.
    auto add = [&](const std::string& port) {
        if (seen.insert(upperCase(portOpenName(port))).second)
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
