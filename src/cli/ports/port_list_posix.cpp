#include "cli/ports/port_list.h"

#include "platform/natural_order.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

#include <glob.h>
#include <libudev.h>
#include <sys/stat.h>

namespace qvlk::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSerialPrefixes[] = {"ttyS",   "ttyUSB", "ttyACM", "ttyAMA", "ttyXRUSB", "ttyO",
                                           "ttymxc", "ttySAC", "ttyTHS", "ttyMSM", "rfcomm"};

} // namespace

bool serialDeviceName(const std::string& name)
{
    for (const char* prefix : kSerialPrefixes) {
        const std::string p = prefix;
        if (name.size() > p.size() && name.starts_with(p) &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(p.size()), name.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return true;
    }
    return false;
}

namespace {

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

} // namespace

std::vector<DeviceLevel> deviceChain(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return {};
    udev* context = udev_new();
    if (!context)
        return {};
    std::vector<DeviceLevel> chain;
    if (udev_device* tty = udev_device_new_from_devnum(context, 'c', info.st_rdev)) {
        auto text = [](const char* value) { return value ? std::string(value) : std::string(); };
        // Parents belong to the device they were reached from: only the tty is unreferenced.
        for (udev_device* level = tty; level; level = udev_device_get_parent(level)) {
            DeviceLevel& entry = chain.emplace_back();
            entry.subsystem = text(udev_device_get_subsystem(level));
            entry.devtype = text(udev_device_get_devtype(level));
            entry.driver = text(udev_device_get_driver(level));
            for (const char* name : {"idVendor", "idProduct", "manufacturer", "product", "serial"})
                if (const char* value = udev_device_get_sysattr_value(level, name))
                    entry.attributes[name] = value;
        }
        udev_device_unref(tty);
    }
    udev_unref(context);
    return chain;
}

PortFacts describePort(const std::string& path) { return factsOf(deviceChain(path)); }

std::variant<std::vector<ListedPort>, std::string> readSerialPortList(const std::string& root)
{
    return listSerialPorts(root);
}

std::vector<ListedPort> listSerialPorts(const std::string& rootText)
{
    const fs::path root = rootText;
    std::vector<ListedPort> out;
    std::set<std::string> covered;
    std::error_code ec;

    std::vector<ListedPort> byId;
    for (const auto& entry : fs::directory_iterator(root / "dev/serial/by-id", ec)) {
        std::error_code linkError;
        fs::path target = fs::read_symlink(entry.path(), linkError);
        if (!linkError && target.is_relative())
            target = (entry.path().parent_path() / target).lexically_normal();
        const std::string shown = "/" + entry.path().lexically_relative(root).string();
        const std::string targetShown = linkError ? std::string() : "/" + target.lexically_relative(root).string();
        byId.push_back({shown, targetShown});
        if (!targetShown.empty())
            covered.insert(targetShown);
    }
    std::sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return naturalLess(a.path, b.path); });
    out.insert(out.end(), byId.begin(), byId.end());

    std::vector<std::string> kernel;
    for (const auto& entry : fs::directory_iterator(root / "dev", ec)) {
        const std::string name = entry.path().filename().string();
        if (serialDeviceName(name) && hasHardware(root, name) && !covered.contains("/dev/" + name))
            kernel.push_back(name);
    }
    std::sort(kernel.begin(), kernel.end(), naturalLess);
    for (const std::string& name : kernel)
        out.push_back({"/dev/" + name, {}});
    return out;
}

std::variant<std::vector<std::string>, std::string> expandPorts(const std::vector<std::string>& values)
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    auto add = [&](const std::string& path) {
        std::error_code ec;
        const fs::path real = fs::canonical(path, ec);
        if (seen.insert(ec ? path : real.string()).second)
            out.push_back(path);
    };
    for (const std::string& value : values) {
        if (value.find_first_of("*?[") == std::string::npos) {
            add(value);
            continue;
        }
        glob_t matches{};
        const int result = ::glob(value.c_str(), 0, nullptr, &matches);
        std::vector<std::string> found;
        if (result == 0)
            found.assign(matches.gl_pathv, matches.gl_pathv + matches.gl_pathc);
        ::globfree(&matches);
        if (found.empty())
            return "--port " + value + ": no device matches; 'qvlk ports' lists the serial devices of this machine";
        std::sort(found.begin(), found.end(), naturalLess);
        for (const std::string& path : found)
            add(path);
    }
    return out;
}

} // namespace qvlk::cli
