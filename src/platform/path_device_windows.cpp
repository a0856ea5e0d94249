#include "platform/path_device.h"

#include "platform/device_names.h"
#include "platform/port_name.h"

namespace qvlk {
namespace {

// Whether path opens the port: COM12, \\.\COM12 and \\.\com12 are one device,
// and a glob (watch's --port COM*) matches it by name. Only a bare name or
// one in the device namespace opens a device.
bool namesPort(const std::string& path, const std::string& port)
{
    const std::string opened = portOpenName(path);
    if (!opened.starts_with("\\\\.\\") && !opened.starts_with("\\\\?\\"))
        return false;
    return portNameMatches(portShortName(port), portShortName(path));
}

} // namespace

std::optional<std::string> deviceNameRefusal(const std::string& path) { return windowsDeviceRefusal(path); }

std::optional<std::string> portAtPath(const std::string& path, const std::vector<std::string>& ports)
{
    for (const std::string& port : ports)
        if (namesPort(path, port))
            return port;
    return std::nullopt;
}

// Windows' own names of lines are refused by deviceNameRefusal; any other
// line only as a port of the run.
bool serialLineAtPath(const std::string& /*path*/) { return false; }

} // namespace qvlk
