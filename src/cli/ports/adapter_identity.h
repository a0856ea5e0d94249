#pragma once
// Which adapter a port is, so that a record can be traced to the hardware:
// the node the port leads to, its /dev/serial/by-id name and the serial
// number the adapter reports.

#include <optional>
#include <string>

namespace qvlk::cli {

struct AdapterIdentity {
    std::optional<std::string> device; // links resolved
    std::optional<std::string> byId;
    std::optional<std::string> serial; // none for a line with no USB device, or one that reports none
};

AdapterIdentity identifyAdapter(const std::string& port);

// The by-id name that leads to the same device as port (the port itself when
// it is one), under root (normally "/"); none when no by-id name does.
std::optional<std::string> byIdName(const std::string& port, const std::string& root = "/");

} // namespace qvlk::cli
