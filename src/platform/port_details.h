#pragma once
// What Windows knows of a COM port besides its name: the Ports class of its
// device manager (SetupAPI), as Device Manager shows it. Elsewhere no device
// manager lists ports: what the system knows of a device is its chain
// (device_chain.h).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvlk {

struct UsbIdentity {
    std::string vendorId; // four lower-case hexadecimal digits, as udev gives them
    std::string productId;
    std::string serial; // the USB device's serial number; empty when it has none
};

// The USB identity in the instance ids of a port's device and of its parents,
// nearest first, e.g. "FTDIBUS\VID_0403+PID_6001+A10K1234A\0000" and then
// "USB\VID_0403&PID_6001\A10K1234". VID and PID come from the nearest id that
// holds both; the serial number from the USB device itself (an id "USB\..."
// that is no interface, "&MI_nn"), whose last part is its serial number
// unless Windows made one up (such a part holds '&').
UsbIdentity usbIdentityOf(const std::vector<std::string>& instanceIds);

// The first string of a REG_MULTI_SZ property (SPDRP_HARDWAREID), its UTF-16
// read as UTF-8 already: strings each ended by a NUL, the list by another.
std::string firstOfMultiString(std::string_view list);

struct PortDetails {
    std::string friendlyName; // "USB Serial Port (COM5)"
    std::string maker;        // the driver's manufacturer: "FTDI"
    std::string hardwareId;   // the first hardware id: "FTDIBUS\COMPORT&VID_0403&PID_6001"
    std::string service;      // the driver's service: "FTDIBUS", "usbser", "Serial"
    UsbIdentity usb;
};

// Every present device of the Ports class by its port name (PortName in its
// device key), upper case: "COM5". Empty when SetupAPI lists none, and on a
// system without it.
std::map<std::string, PortDetails> systemPortDetails();

// What the device manager knows of the port the user named ("com5",
// "\\.\COM5"); none when it lists no such port.
std::optional<PortDetails> portDetailsOf(const std::string& port);

} // namespace qvlk
