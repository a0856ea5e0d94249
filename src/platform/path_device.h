#pragma once
// What a path opens when it is a device rather than a file: for the files
// the command line writes, which must be no serial line (written there, a
// profile goes down the line as frames). The words said about it are the
// caller's, but for Windows' own device names.

#include <optional>
#include <string>
#include <vector>

namespace qvlk {

// Why the system takes path for a device whatever is there: on Windows a
// serial or printer line's name, or a file name Windows would take for one
// (windowsDeviceRefusal). Elsewhere a name is only a name: none.
std::optional<std::string> deviceNameRefusal(const std::string& path);

// Which of ports path opens, named as it should be shown. The same character
// device, the links followed, a glob (watch's --port) by each device it
// matches now, shown by its match; on Windows the same port by name (COM12,
// \\.\COM12 and \\.\com12 are one; a glob matches by name), shown as given,
// and only for a bare name or one in the device namespace. None when path
// opens none of them.
std::optional<std::string> portAtPath(const std::string& path, const std::vector<std::string>& ports);

// Whether path opens a serial line other than the terminal the user runs on
// (the controlling terminal, or one that standard input, output or error is):
// a tty that udev shows with a device behind it, or, where udev knows
// nothing, a device the kernel names as it names serial lines. On Windows
// never: its lines are refused by their names (deviceNameRefusal) or as ports.
bool serialLineAtPath(const std::string& path);

} // namespace qvlk
