#pragma once
// The serial ports the system itself lists, for `ports` and for finding
// devices that come and go.

#include <string>
#include <variant>
#include <vector>

namespace qvlk {

struct SystemPort {
    std::string name;   // as the user gives it to --port: "COM3"
    std::string device; // the system's own device behind it: "\Device\Serial2"
    bool operator==(const SystemPort&) const = default;
};

// In natural order of name (COM2 before COM10). A system without serial
// ports lists none; the text says why the list could not be read.
// Windows: the values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM.
std::variant<std::vector<SystemPort>, std::string> systemSerialPorts();

#ifdef _WIN32
enum class RegistryRoot { LocalMachine, CurrentUser };
// The ports listed under a key laid out as SERIALCOMM is: one text value a
// port, its name the device and its text the port's name. Values of other
// types are passed over; a key that is not there lists nothing.
std::variant<std::vector<SystemPort>, std::string> serialPortsInRegistry(RegistryRoot root, const std::string& key);
#endif

} // namespace qvlk
