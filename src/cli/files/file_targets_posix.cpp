#include "cli/files/file_targets.h"

#include "cli/files/file_output.h"
#include "cli/ports/port_list.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <glob.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qvlk::cli {
namespace {

// The devices the ports name now: a glob (watch's --port) by what it matches.
std::vector<std::string> portDevices(const std::vector<std::string>& ports)
{
    std::vector<std::string> out;
    for (const std::string& port : ports) {
        if (port.find_first_of("*?[") == std::string::npos) {
            out.push_back(port);
            continue;
        }
        glob_t matches{};
        if (::glob(port.c_str(), 0, nullptr, &matches) == 0)
            out.insert(out.end(), matches.gl_pathv, matches.gl_pathv + matches.gl_pathc);
        ::globfree(&matches);
    }
    return out;
}

// The controlling terminal from /proc/self/stat (its seventh field), 0 when none.
dev_t controllingTerminal()
{
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    // The command's name in parentheses may hold blanks: the fields follow its last ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 1));
    std::string state;
    long long parent = 0, group = 0, session = 0;
    unsigned long long terminal = 0;
    if (!(fields >> state >> parent >> group >> session >> terminal))
        return 0;
    // The kernel's encoding of the number is glibc's for numbers below 2^32.
    return static_cast<dev_t>(terminal);
}

// Whether the device is the terminal the user runs qvlk on: the controlling
// terminal, or one that standard input, output or error is.
bool ownTerminal(dev_t device)
{
    if (device == controllingTerminal())
        return true;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat st {};
        if (::isatty(fd) && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device)
            return true;
    }
    return false;
}

bool serialLine(const std::string& path)
{
    const std::vector<DeviceLevel> chain = deviceChain(path);
    if (!chain.empty())
        return serialLineChain(chain);
    // No udev to ask (no /sys in a container): the kernel's names tell.
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    return !ec && serialDeviceName(real.filename().string());
}

} // namespace

std::optional<std::string> lineBehind(const std::string& path, const std::vector<std::string>& ports)
{
    // stat follows the links: what would be opened.
    struct stat target {};
    if (path == kStandardStream || ::stat(path.c_str(), &target) != 0 || !S_ISCHR(target.st_mode))
        return std::nullopt;
    for (const std::string& port : portDevices(ports)) {
        struct stat st {};
        if (::stat(port.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == target.st_rdev)
            return "that is the port " + port + ", not a file";
    }
    if (!ownTerminal(target.st_rdev) && serialLine(path))
        return "that is a serial line, not a file";
    return std::nullopt;
}

} // namespace qvlk::cli
