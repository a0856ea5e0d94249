#include "platform/serial_ports.h"

#include "platform/device_names.h"
#include "platform/natural_order.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace qvlk {
namespace {

namespace fs = std::filesystem;

bool nameBefore(const SystemPort& a, const SystemPort& b) { return naturalLess(a.name, b.name); }

// The kernel makes ttyS0 to ttyS31 whether or not a UART is there; its type in
// sysfs is 0 when none is.
bool hasHardware(const fs::path& root, const std::string& name)
{
    if (!name.starts_with("ttyS") || name.starts_with("ttySAC"))
        return true;
    std::ifstream type(root / "sys/class/tty" / name / "type");
    int value = 0;
    if (!(type >> value))
        return true; // no sysfs to ask: show it
    return value != 0;
}

// A path under root as it is seen from root: "/dev/ttyUSB0". Appended, not
// "/" + text: GCC 12 at -O3 warns falsely of an overlapping copy there.
std::string shownUnder(const fs::path& root, const fs::path& path)
{
    std::string shown(1, '/');
    shown += path.lexically_relative(root).string();
    return shown;
}

// The names in dev/serial/by-id, each with the device it points to, shown as
// the paths they have under root.
std::vector<SystemPort> byIdNames(const fs::path& root)
{
    std::vector<SystemPort> byId;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root / "dev/serial/by-id", ec)) {
        std::error_code linkError;
        fs::path target = fs::read_symlink(entry.path(), linkError);
        if (!linkError && target.is_relative())
            target = (entry.path().parent_path() / target).lexically_normal();
        byId.push_back({shownUnder(root, entry.path()), {}, linkError ? std::string() : shownUnder(root, target)});
    }
    std::sort(byId.begin(), byId.end(), nameBefore);
    return byId;
}

} // namespace

std::variant<std::vector<SystemPort>, std::string> systemSerialPorts(const std::string& rootText)
{
    const fs::path root = rootText;
    std::vector<SystemPort> out = byIdNames(root);
    std::set<std::string> covered;
    for (const SystemPort& port : out)
        if (!port.target.empty())
            covered.insert(port.target);

    std::vector<std::string> kernel;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root / "dev", ec)) {
        const std::string name = entry.path().filename().string();
        if (serialDeviceName(name) && hasHardware(root, name) && !covered.contains("/dev/" + name))
            kernel.push_back(name);
    }
    std::sort(kernel.begin(), kernel.end(), naturalLess);
    for (const std::string& name : kernel)
        out.push_back({"/dev/" + name, {}, {}});
    return out;
}

std::string deviceBehindPort(const std::string& port)
{
    std::error_code ec;
    const fs::path device = fs::canonical(port, ec);
    return ec ? std::string() : device.string();
}

} // namespace qvlk
