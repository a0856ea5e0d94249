#include "platform/path_device.h"

#include "platform/device_chain.h"
#include "platform/device_names.h"
#include "platform/port_name.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace qvlk {
namespace {

// The character device path opens; stat follows the links: what would be opened.
std::optional<dev_t> characterDevice(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return std::nullopt;
    return st.st_rdev;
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

} // namespace

std::optional<std::string> deviceNameRefusal(const std::string& /*path*/) { return std::nullopt; }

std::optional<std::string> portAtPath(const std::string& path, const std::vector<std::string>& ports)
{
    const std::optional<dev_t> target = characterDevice(path);
    if (!target)
        return std::nullopt;
    for (const std::string& port : ports) {
        const std::vector<std::string> devices = portNameIsGlob(port) ? portsMatching(port) : std::vector{port};
        for (const std::string& device : devices)
            if (characterDevice(device) == target)
                return device;
    }
    return std::nullopt;
}

bool serialLineAtPath(const std::string& path)
{
    const std::optional<dev_t> target = characterDevice(path);
    if (!target || ownTerminal(*target))
        return false;
    const std::vector<DeviceLevel> chain = deviceChain(path);
    if (!chain.empty())
        return serialLineChain(chain);
    // No udev to ask (no /sys in a container): the kernel's names tell.
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    return !ec && serialDeviceName(real.filename().string());
}

} // namespace qvlk
