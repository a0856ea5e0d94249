#include "cli/files/file_targets.h"

#include "platform/device_names.h"
#include "platform/port_name.h"

namespace qvlk::cli {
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

std::optional<std::string> lineBehind(const std::string& path, const std::vector<std::string>& ports)
{
    if (auto refusal = windowsDeviceRefusal(path))
        return refusal;
    for (const std::string& port : ports)
        if (namesPort(path, port))
            return "that is the port " + port + ", not a file";
    return std::nullopt;
}

} // namespace qvlk::cli
