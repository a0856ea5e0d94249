#pragma once
// The serial devices of this machine, and the ports a command is to run on.

#include "platform/device_chain.h"
#include "platform/device_names.h"
#include "platform/port_details.h"

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qvlk::cli {

struct ListedPort {
    std::string path;   // as the user would give it to --port
    std::string target; // the device a /dev/serial/by-id name points to; empty otherwise
};

// Under root (normally "/"): the names in dev/serial/by-id first, then the
// kernel's serial devices that no by-id name points to (ttyS* with a UART
// behind them, ttyUSB*, ttyACM*, ttyAMA*, ttyXRUSB*, rfcomm*, ...), each group
// in natural order (ttyS2 before ttyS10).
std::vector<ListedPort> listSerialPorts(const std::string& root = "/");
// The same, or why the system's list could not be read (Windows: the
// registry's error); /dev is listed as far as it can be.
std::variant<std::vector<ListedPort>, std::string> readSerialPortList(const std::string& root = "/");

// What the system knows of a serial device; a field it does not know is empty.
struct PortFacts {
    std::string friendlyName; // Windows: Device Manager's name, "USB Serial Port (COM5)"
    std::string driver;       // the driver behind the line (ftdi_sio, cdc_acm, serial; Windows: FTDIBUS, usbser)
    std::string vendorId;     // USB vendor and product, four hexadecimal digits each
    std::string productId;
    std::string maker; // the USB device's own strings
    std::string product;
    std::string serial;
    std::string hardwareId; // Windows: the first hardware id, "ACPI\PNP0501"
};

// The facts up a device's chain (platform/device_chain.h, which with
// platform/device_names.h also tells a serial line).
PortFacts factsOf(const std::vector<DeviceLevel>& chain);
// What Windows' device manager knows of a port.
PortFacts factsOf(const PortDetails& details);
// Elsewhere through udev (deviceChain); on Windows from SetupAPI, by the
// port's name.
PortFacts describePort(const std::string& path);

// "driver ftdi_sio, USB 0403:6001, maker FTDI, ...", only the known fields
// (on Windows first the friendly name, in quotes); empty when none is known.
std::string factsText(const PortFacts& facts);
// The known fields under their JSON names.
std::vector<std::pair<std::string, std::string>> factsFields(const PortFacts& facts);

// The --port values expanded: a value with *, ? or [ is a glob and must match
// something; the same device named twice (also through a link) runs once.
std::variant<std::vector<std::string>, std::string> expandPorts(const std::vector<std::string>& values);

} // namespace qvlk::cli
