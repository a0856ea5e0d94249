/*
 * Refuses an output file that is really a device, a port in use or a serial line. fileOnALine
 * works out the file names a run would write, and lineBehind judges them one by one; the first
 * refusal ends the check.
 */
#include "cli/files/file_targets.h"

#include "cli/files/file_output.h"
#include "cli/files/port_files.h"
#include "platform/path_device.h"

namespace qvlk::cli {

std::optional<std::string> lineBehind(const std::string& path, const std::vector<std::string>& ports)
{
    if (path == kStandardStream)
        return std::nullopt;
    if (auto refusal = deviceNameRefusal(path))
        return refusal;
    if (const auto port = portAtPath(path, ports))
        return "that is the port " + *port + ", not a file";
    if (serialLineAtPath(path))
        return "that is a serial line, not a file";
    return std::nullopt;
}

std::optional<Failure> fileOnALine(const std::optional<std::string>& file, std::string_view option,
                                   const std::vector<std::string>& ports)
{
    if (!file)
        return std::nullopt;
    // With ports ttyUSB0 and ttyUSB1, "{port}.json" is checked as ttyUSB0.json and ttyUSB1.json.
    std::vector<std::string> files;
    files.reserve(ports.size());
    for (const std::string& port : ports)
        files.push_back(fileForPort(*file, port));
    // Without ports there is nothing to put in, so the name is checked as given.
    if (files.empty())
        files.push_back(*file);
    for (const std::string& path : files)
        if (const auto why = lineBehind(path, ports))
            return Failure{kUsage, std::string(option) + " " + path + ": " + *why + "; nothing was sent"};
    return std::nullopt;
}

} // namespace qvlk::cli
