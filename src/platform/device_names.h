#pragma once
// The names the systems give their devices. Windows keeps some in every
// folder: CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, in any case,
// also with a dot and more after them ("com5.json" opens the port COM5); the
// Linux kernel names its serial lines ttyS3, ttyUSB0, ... Plain rules on
// text, so that they can be checked on any system; the systems' layers apply
// them.

#include <optional>
#include <string>
#include <string_view>

namespace qvlk {

enum class DeviceNameKind {
    None,        // an ordinary file name
    Discard,     // NUL
    Console,     // CON
    SerialLine,  // COM1 to COM9 (and COM¹ to COM³), AUX
    PrinterLine, // LPT1 to LPT9 (and LPT¹ to LPT³), PRN
    InFileName,  // one of these with more after it: "nul.json", "COM5.txt"
};

struct DeviceName {
    DeviceNameKind kind = DeviceNameKind::None;
    std::string device; // upper case, as Windows names it: "COM5"; empty for None
};

// What the last part of path names on Windows. Trailing dots and spaces do not
// count, as Windows drops them; nor does a colon after a bare name ("COM5:").
// A path in the device namespace (\\.\COM5, \\?\COM5) names the device after
// the prefix, any COMn or LPTn.
DeviceName windowsDeviceName(std::string_view path);

// Why path is no file to write on Windows: a serial or printer line, or a
// file name Windows would take for a device. None for an ordinary name, and
// for NUL and CON, which keep their meaning (discard, the console).
std::optional<std::string> windowsDeviceRefusal(std::string_view path);

// Whether a device's file name is one the kernel gives serial lines (ttyS3,
// ttyUSB0, ttyACM1, ...): what tells them apart where udev knows nothing.
bool serialDeviceName(std::string_view name);

} // namespace qvlk
