#pragma once
// The dialog's command line: the device behind port 1 (--port), and the
// words that print and end before any window is made (--help, --version),
// so that they need no display. Without words nothing changes: port 1 is
// the system's default (port_name.h).

#include "platform/serial_device.h"

#include <optional>
#include <string>
#include <vector>

namespace qvlk {

struct SetupCommandLine {
    enum class Action { Run, Help, Version, Refused };
    Action action = Action::Run;
    std::optional<std::string> port; // the device behind port 1, when given
    std::string refusal;             // why a Refused command line was refused
};

// The words after the program's name: -p DEVICE, --port DEVICE,
// --port=DEVICE, -h, --help, --version. Anything else is refused.
SetupCommandLine parseSetupCommandLine(const std::vector<std::string>& words);

std::string setupUsage();

// Prints what a Help, Version or Refused command line asks for and gives the
// exit status (0, or 2 for a refusal, which comes with the usage); nothing
// for Run, which goes on to the windows.
std::optional<int> finishBeforeWindows(const SetupCommandLine& line);

// The log's line for port 1 failing to open: the device and why, in the
// words qvlk uses, and for a device nobody chose how to choose one.
std::string portFailureLine(const std::string& device, const OpenResult& refused, bool chosen);

} // namespace qvlk
