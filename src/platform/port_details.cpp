#include "platform/port_details.h"

#include "platform/conversions.h"
#include "platform/port_name.h"

#include <cctype>

namespace qvlk {
namespace {

// The four hexadecimal digits after a key such as "VID_", lower case; empty
// when the key is not there or fewer digits follow.
std::string fourHexAfter(std::string_view id, std::string_view key)
{
    const std::string upperId = upperCase(id);
    const std::size_t at = upperId.find(key);
    if (at == std::string::npos || at + key.size() + 4 > id.size())
        return {};
    std::string digits(id.substr(at + key.size(), 4));
    for (char& c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return digits;
}

// The serial number in the instance id of a USB device: its last part,
// unless Windows made that up for a device without one.
std::string usbSerial(std::string_view id)
{
    const std::size_t last = id.rfind('\\');
    const std::string_view serial = id.substr(last + 1);
    return serial.find('&') == std::string_view::npos ? std::string(serial) : std::string();
}

} // namespace

UsbIdentity usbIdentityOf(const std::vector<std::string>& instanceIds)
{
    UsbIdentity identity;
    for (const std::string& id : instanceIds) {
        if (identity.vendorId.empty()) {
            std::string vendor = fourHexAfter(id, "VID_");
            std::string product = fourHexAfter(id, "PID_");
            if (!vendor.empty() && !product.empty()) {
                identity.vendorId = std::move(vendor);
                identity.productId = std::move(product);
            }
        }
        // The nearest USB device: past an interface (&MI_) to its device,
        // never on to the hub above that.
        const std::string upperId = upperCase(id);
        if (!upperId.starts_with("USB\\") || upperId.find("&MI_") != std::string::npos)
            continue;
        identity.serial = usbSerial(id);
        break;
    }
    return identity;
}

std::string firstOfMultiString(std::string_view list) { return std::string(list.substr(0, list.find('\0'))); }

std::optional<PortDetails> portDetailsOf(const std::string& port)
{
    auto details = systemPortDetails();
    const auto found = details.find(upperCase(portShortName(port)));
    if (found == details.end())
        return std::nullopt;
    return std::move(found->second);
}

} // namespace qvlk
