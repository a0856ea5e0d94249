#pragma once
// The names Windows keeps for its devices in every folder: CON, PRN, AUX,
// NUL, COM1 to COM9 and LPT1 to LPT9, in any case, also with a dot and more
// after them ("com5.json" opens the port COM5). A plain rule on text, so that
// it can be checked on any system; the Windows file layer applies it.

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

} // namespace qvlk
