#include "platform/device_chain.h"

#include <libudev.h>
#include <sys/stat.h>

namespace qvlk {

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

} // namespace qvlk
