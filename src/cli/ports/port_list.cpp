#include "cli/ports/port_list.h"

#include "platform/natural_order.h"
#include "platform/port_name.h"
#include "platform/serial_ports.h"

#include <algorithm>
#include <set>

namespace qvlk::cli {

std::variant<std::vector<ListedPort>, std::string> readSerialPortList(const std::string& root)
{
    const auto listed = systemSerialPorts(root);
    if (const auto* failure = std::get_if<std::string>(&listed))
        return *failure;
    std::vector<ListedPort> out;
    for (const SystemPort& port : std::get<std::vector<SystemPort>>(listed))
        out.push_back({port.name, port.target});
    return out;
}

std::vector<ListedPort> listSerialPorts(const std::string& root)
{
    auto listed = readSerialPortList(root);
    if (auto* ports = std::get_if<std::vector<ListedPort>>(&listed))
        return std::move(*ports);
    return {};
}

PortFacts describePort(const std::string& path)
{
    if (const auto details = portDetailsOf(path))
        return factsOf(*details);
    return factsOf(deviceChain(path));
}

std::variant<std::vector<std::string>, std::string> expandPorts(const std::vector<std::string>& values)
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    // A device named twice, through a link or in another case, runs once.
    auto add = [&](const std::string& port) {
        if (seen.insert(portIdentity(port)).second)
            out.push_back(port);
    };
    for (const std::string& value : values) {
        if (!portNameIsGlob(value)) {
            add(value);
            continue;
        }
        std::vector<std::string> found = portsMatching(value);
        if (found.empty())
            return "--port " + value + ": no device matches; 'qvlk ports' lists the serial devices of this machine";
        std::sort(found.begin(), found.end(), naturalLess);
        for (const std::string& port : found)
            add(port);
    }
    return out;
}

} // namespace qvlk::cli
