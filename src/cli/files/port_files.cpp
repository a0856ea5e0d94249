/*
 * Works out the file name for each port and refuses a run in which two ports would share one.
 * sameFileTwice builds its names with fileForPort, so the names compared follow the same
 * replacement rule.
 */
#include "cli/files/port_files.h"

#include "platform/port_name.h"

#include <filesystem>
#include <map>

namespace qvlk::cli {
namespace {

std::string bothPorts(std::string_view option, const std::string& file, const std::string& first,
                      const std::string& second)
{
    return std::string(option) + " " + file + " would be written for both " + first + " and " + second +
           "; give each port its own file; nothing was sent";
}

} // namespace

std::string fileForPort(const std::string& file, const std::string& port)
{
    const std::string name = portShortName(port);
    std::string out = file;
    // The search resumes behind the inserted name, so a name that itself held "{port}" could not
    // loop for ever. The 6 is the length of "{port}".
    for (std::size_t at = out.find("{port}"); at != std::string::npos; at = out.find("{port}", at + name.size()))
        out.replace(at, 6, name);
    return out;
}

std::optional<Failure> sameFileTwice(const std::vector<std::string>& ports, const std::optional<std::string>& file,
                                     std::string_view option)
{
    if (!file || ports.size() < 2)
        return std::nullopt;
    if (file->find("{port}") == std::string::npos)
        return Failure{kUsage, "with several ports the file name must contain {port}, e.g. " + *file +
                                   ".{port}; nothing was sent"};
    std::map<std::string, std::string> byFile;
    for (const std::string& port : ports) {
        // Normalised as text, so "a/./x" and "a/x" count as one file; the disk is not asked.
        const std::string name = std::filesystem::path(fileForPort(*file, port)).lexically_normal().string();
        // emplace keeps the earlier entry, so it->second is the first port to claim the name.
        if (const auto [it, fresh] = byFile.emplace(name, port); !fresh)
            return Failure{kUsage, bothPorts(option, name, it->second, port)};
    }
    return std::nullopt;
}

} // namespace qvlk::cli
