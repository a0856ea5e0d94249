#include "platform/port_name.h"

#include <filesystem>

#include <glob.h>

namespace qvlk {

std::vector<std::string> portsMatching(const std::string& pattern)
{
    glob_t matches{};
    std::vector<std::string> found;
    if (::glob(pattern.c_str(), 0, nullptr, &matches) == 0)
        found.assign(matches.gl_pathv, matches.gl_pathv + matches.gl_pathc);
    ::globfree(&matches);
    return found;
}

std::string portIdentity(const std::string& given)
{
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(given, ec);
    return ec ? given : real.string();
}

} // namespace qvlk
