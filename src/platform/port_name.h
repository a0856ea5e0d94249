#pragma once
// Which device stands for serial port n.
// Windows: "COMn". Elsewhere: the device named by the environment variable
// QVLK_COM<n> when it is set and not empty, else /dev/ttyS<n-1>.
// The value is only ever opened as a device, never handed to a shell.

#include <string>

namespace qvlk {

std::string portDeviceName(int n);
// Whether portDeviceName(n) is the built-in name, no variable having chosen one.
bool portDeviceNameIsDefault(int n);

} // namespace qvlk
