/*
 * Gathers what is known about the hardware behind a serial port and renders it for people or as
 * named fields. The facts come either from a chain of device levels or from a ready set of port
 * details. A fact that is not known stays an empty string, and both renderings leave empty ones
 * out.
 */
#include "cli/ports/port_list.h"

#include <cctype>

namespace qvlk::cli {

// The chain must run from the port towards its parents: the first driver found is kept, and the
// walk ends at the first USB device.
PortFacts factsOf(const std::vector<DeviceLevel>& chain)
{
    PortFacts facts;
    auto attribute = [](const DeviceLevel& level, const std::string& name) {
        const auto found = level.attributes.find(name);
        std::string value = found == level.attributes.end() ? std::string() : found->second;
        // Attribute values may end in a newline, which would break the one-line text. The cast is
        // needed because std::isspace is undefined for negative char values.
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
            value.pop_back();
        return value;
    };
    for (const DeviceLevel& level : chain) {
        // The serial core's own port and controller devices (Linux 6.5 on)
        // sit between a UART's tty and its hardware and name no hardware.
        if (facts.driver.empty() && level.subsystem != "serial-base")
            facts.driver = level.driver;
        if (level.subsystem == "usb" && level.devtype == "usb_device") {
            facts.vendorId = attribute(level, "idVendor");
            facts.productId = attribute(level, "idProduct");
            facts.maker = attribute(level, "manufacturer");
            facts.product = attribute(level, "product");
            facts.serial = attribute(level, "serial");
            // A hub further up the chain is a USB device too, and its ids would overwrite the
            // adapter's.
            break;
        }
    }
    return facts;
}

// Leaves product empty, so neither rendering shows one for facts made this way.
PortFacts factsOf(const PortDetails& details)
{
    PortFacts facts;
    facts.friendlyName = details.friendlyName;
    facts.driver = details.service;
    facts.vendorId = details.usb.vendorId;
    facts.productId = details.usb.productId;
    facts.maker = details.maker;
    facts.serial = details.usb.serial;
    facts.hardwareId = details.hardwareId;
    return facts;
}

std::string factsText(const PortFacts& f)
{
    std::string text;
    auto add = [&](const std::string& label, const std::string& value) {
        if (value.empty())
            return;
        text += (text.empty() ? "" : ", ") + label + value;
    };
    if (!f.friendlyName.empty())
        add("", "\"" + f.friendlyName + "\"");
    add("driver ", f.driver);
    // One id is enough to count as USB, and the missing one shows as a question mark: vendor
    // "1234" without a product gives "USB 1234:?".
    const bool usb = !f.vendorId.empty() || !f.productId.empty();
    if (usb)
        add("USB ", (f.vendorId.empty() ? "?" : f.vendorId) + ":" + (f.productId.empty() ? "?" : f.productId));
    add("maker ", f.maker);
    add("product ", f.product);
    add("serial ", f.serial);
    // VID:PID says what a USB id would; a built-in port is known by its id.
    if (!usb)
        add("hardware id ", f.hardwareId);
    return text;
}

// Unlike factsText, this keeps the hardware id beside USB ids and gives vendor and product as
// separate fields, a missing one being left out.
std::vector<std::pair<std::string, std::string>> factsFields(const PortFacts& f)
{
    std::vector<std::pair<std::string, std::string>> fields;
    // The first element spells out the pair type for the whole list. Its second half is a
    // reference into f, so a value is copied only when it is added to the result.
    for (const auto& [name, value] : {std::pair<std::string, const std::string&>{"friendly_name", f.friendlyName},
                                      {"driver", f.driver},
                                      {"usb_vendor_id", f.vendorId},
                                      {"usb_product_id", f.productId},
                                      {"maker", f.maker},
                                      {"product", f.product},
                                      {"serial_number", f.serial},
                                      {"hardware_id", f.hardwareId}})
        if (!value.empty())
            fields.emplace_back(name, value);
    return fields;
}

} // namespace qvlk::cli
