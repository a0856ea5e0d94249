#include "platform/device_names.h"

#include "platform/conversions.h"

#include <algorithm>
#include <cctype>

namespace qvlk {
namespace {

constexpr std::string_view kSerialPrefixes[] = {"ttyS",   "ttyUSB", "ttyACM", "ttyAMA", "ttyXRUSB", "ttyO",
                                                "ttymxc", "ttySAC", "ttyTHS", "ttyMSM", "rfcomm"};

// The number of a COM or LPT name: one digit 1 to 9 or a superscript one,
// two or three in UTF-8, as the names every folder has; in the device
// namespace any decimal number.
bool portNumber(std::string_view number, bool deviceNamespace)
{
    if (number.empty())
        return false;
    if (deviceNamespace)
        return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (number.size() == 1)
        return number[0] >= '1' && number[0] <= '9';
    return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

DeviceNameKind kindOf(const std::string& name, bool deviceNamespace)
{
    if (name == "NUL")
        return DeviceNameKind::Discard;
    if (name == "CON")
        return DeviceNameKind::Console;
    if (name == "AUX")
        return DeviceNameKind::SerialLine;
    if (name == "PRN")
        return DeviceNameKind::PrinterLine;
    const std::string_view view = name;
    if (view.starts_with("COM") && portNumber(view.substr(3), deviceNamespace))
        return DeviceNameKind::SerialLine;
    if (view.starts_with("LPT") && portNumber(view.substr(3), deviceNamespace))
        return DeviceNameKind::PrinterLine;
    return DeviceNameKind::None;
}

std::string_view withoutTrailing(std::string_view text, std::string_view dropped)
{
    while (!text.empty() && dropped.find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    return text;
}

} // namespace

DeviceName windowsDeviceName(std::string_view path)
{
    if (path.size() > 4 && (path.starts_with("\\\\.\\") || path.starts_with("\\\\?\\"))) {
        // \\?\C:\folder\nul.json is a file: the prefix turns the name rules off.
        const std::string_view device = path.substr(4);
        if (device.find_first_of("\\/") != std::string_view::npos)
            return {};
        const std::string name = upperCase(device);
        const DeviceNameKind kind = kindOf(name, true);
        return kind == DeviceNameKind::None ? DeviceName{} : DeviceName{kind, name};
    }
    std::size_t start = path.find_last_of("\\/");
    if (start == std::string_view::npos)
        start = path.size() >= 2 && path[1] == ':' ? 2 : 0; // "C:com5.json"
    else
        ++start;
    const std::string_view last = withoutTrailing(path.substr(start), ". ");
    const std::size_t end = std::min(last.find_first_of(".:"), last.size());
    const std::string name = upperCase(withoutTrailing(last.substr(0, end), " "));
    const DeviceNameKind kind = kindOf(name, false);
    if (kind == DeviceNameKind::None)
        return {};
    const std::string_view rest = last.substr(end);
    if (rest.empty() || rest == ":")
        return {kind, name};
    return {DeviceNameKind::InFileName, name};
}

std::optional<std::string> windowsDeviceRefusal(std::string_view path)
{
    const DeviceName named = windowsDeviceName(path);
    switch (named.kind) {
    case DeviceNameKind::SerialLine: return named.device + " is a serial line, not a file";
    case DeviceNameKind::PrinterLine: return named.device + " is a printer line, not a file";
    case DeviceNameKind::InFileName:
        return "Windows opens the device " + named.device +
               " for this name, whatever follows it, not a file; give the file another name";
    case DeviceNameKind::None:
    case DeviceNameKind::Discard:
    case DeviceNameKind::Console: break;
    }
    return std::nullopt;
}

bool serialDeviceName(std::string_view name)
{
    for (const std::string_view prefix : kSerialPrefixes) {
        if (name.size() > prefix.size() && name.starts_with(prefix) &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return true;
    }
    return false;
}

} // namespace qvlk
