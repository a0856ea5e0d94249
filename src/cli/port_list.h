#pragma once
// The serial devices of this machine, and the ports a command is to run on.

#include <string>
#include <variant>
#include <vector>

namespace qvlk::cli {

struct ListedPort {
    std::string path;   // as the user would give it to --port
    std::string target; // the device a /dev/serial/by-id name points to; empty otherwise
};

// Under root (normally "/"): the names in dev/serial/by-id first, then the
// kernel's serial devices that no by-id name points to (ttyS* with a UART
// behind them, ttyUSB*, ttyACM*, ttyAMA*, ttyXRUSB*, rfcomm*, ...), each group
// in natural order (ttyS2 before ttyS10).
std::vector<ListedPort> listSerialPorts(const std::string& root = "/");

// The --port values expanded: a value with *, ? or [ is a glob and must match
// something; the same device named twice (also through a link) runs once.
std::variant<std::vector<std::string>, std::string> expandPorts(const std::vector<std::string>& values);

} // namespace qvlk::cli
