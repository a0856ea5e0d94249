#pragma once
// What the system knows of a device at a path: the device and its parents in
// the system's device tree, as udev shows them. Windows has no such tree at
// a path; what it knows of a port is in its device manager (port_details.h).

#include <map>
#include <string>
#include <vector>

namespace qvlk {

// One device on the way from a tty up its device tree, as udev shows it: the
// tty itself first, then its parents.
struct DeviceLevel {
    std::string subsystem;
    std::string devtype;
    std::string driver;
    std::map<std::string, std::string> attributes; // idVendor, idProduct, manufacturer, product, serial
};

// The tty device at path (a link is followed) and its parents, through libudev;
// empty when udev knows no such device (a pseudo-terminal, a plain file), and
// always on Windows.
std::vector<DeviceLevel> deviceChain(const std::string& path);

// Whether the chain is that of a serial line: a tty with a device behind it
// (a UART, a USB serial adapter). A pseudo-terminal has no chain, a virtual
// console or /dev/tty is a tty alone, /dev/null no tty.
bool serialLineChain(const std::vector<DeviceLevel>& chain);

} // namespace qvlk
