#pragma once
// The serial ports the system itself lists, for `ports` and for finding
// devices that come and go.

#include <string>
#include <variant>
#include <vector>

namespace qvlk {

struct SystemPort {
    std::string name;   // as the user gives it to --port: "COM3", "/dev/ttyS0"
    std::string device; // Windows: the system's own device behind it: "\Device\Serial2"
    // The device a /dev/serial/by-id name points to, "/dev/ttyUSB0"; empty
    // for a device listed by its own name, and on Windows.
    std::string target = {};
    bool operator==(const SystemPort&) const = default;
};

// A system without serial ports lists none; the text says why the list could
// not be read.
// Windows: the values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, in natural
// order of name (COM2 before COM10); root means nothing there.
// Elsewhere, under root (normally "/"): the names in dev/serial/by-id first,
// then the kernel's serial devices that no by-id name points to (ttyS* with a
// UART behind them, ttyUSB*, ttyACM*, ttyAMA*, ttyXRUSB*, rfcomm*, ...), each
// group in natural order (ttyS2 before ttyS10). /dev is listed as far as it
// can be: that list never fails.
std::variant<std::vector<SystemPort>, std::string> systemSerialPorts(const std::string& root = "/");

// The system's own device behind the port the user named: the one the
// registry lists for it ("\Device\Serial2"), elsewhere its path with the
// links resolved ("/dev/ttyUSB0"); empty when there is none.
std::string deviceBehindPort(const std::string& port);

#ifdef _WIN32
enum class RegistryRoot { LocalMachine, CurrentUser };
// The ports listed under a key laid out as SERIALCOMM is: one text value a
// port, its name the device and its text the port's name. Values of other
// types are passed over; a key that is not there lists nothing.
std::variant<std::vector<SystemPort>, std::string> serialPortsInRegistry(RegistryRoot root, const std::string& key);
#endif

} // namespace qvlk
