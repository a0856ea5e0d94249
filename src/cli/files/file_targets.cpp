#include "cli/files/file_targets.h"

#include "cli/files/port_files.h"

namespace qvlk::cli {

std::optional<Failure> fileOnALine(const std::optional<std::string>& file, std::string_view option,
                                   const std::vector<std::string>& ports)
{
    if (!file)
        return std::nullopt;
    std::vector<std::string> files;
    files.reserve(ports.size());
    for (const std::string& port : ports)
        files.push_back(fileForPort(*file, port));
    if (files.empty())
        files.push_back(*file);
    for (const std::string& path : files)
        if (const auto why = lineBehind(path, ports))
            return Failure{kUsage, std::string(option) + " " + path + ": " + *why + "; nothing was sent"};
    return std::nullopt;
}

} // namespace qvlk::cli
