#pragma once
// Which device stands for serial port n, and the names of a port the user gave.
// Windows: "COMn". Elsewhere: the device named by the environment variable
// QVLK_COM<n> when it is set and not empty, else /dev/ttyS<n-1>.
// The value is only ever opened as a device, never handed to a shell.

#include <string>
#include <string_view>
#include <vector>

namespace qvlk {

std::string portDeviceName(int n);
// Whether portDeviceName(n) is the built-in name, no variable having chosen one.
bool portDeviceNameIsDefault(int n);

// The name to open a port by that the user gave (--port). On Windows a bare
// device name (COM12, CNCA0) gets the prefix \\.\, without which no port
// above COM9 is found; a name with the prefix, or any path, stays as given.
// Elsewhere every name stays as given.
std::string portOpenName(const std::string& given);

// The port's name where a file name or a message wants it short ({port}): the
// last part of the path, "COM12" for \\.\COM12 on Windows, "ttyUSB0" for
// /dev/ttyUSB0.
std::string portShortName(const std::string& given);

// Whether a port's name matches a --port glob's short name as Windows
// matches names: * any run, ? any one character, case ignored.
bool portNameMatches(std::string_view pattern, std::string_view name);

// Whether a --port value is a glob, to be expanded: one with *, ? or [
// (Windows: * or ?).
bool portNameIsGlob(std::string_view given);

// What a --port glob names now, in the system's order: the paths it matches
// (glob(3)); on Windows the ports the registry lists whose names match its
// short name (portNameMatches).
std::vector<std::string> portsMatching(const std::string& glob);

// A text that every name of one port gives: its path with the links resolved
// (as given when it cannot be resolved); on Windows the name it is opened by,
// upper case (COM3, com3 and \\.\COM3 are one port).
std::string portIdentity(const std::string& given);

} // namespace qvlk
