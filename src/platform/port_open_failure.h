#pragma once
// Why a port could not be opened, in words that tell the user what to do.

#include "platform/serial_device.h"

#include <cstddef>
#include <optional>
#include <string>

namespace qvlk {

enum class PortProblem {
    NoSuchDevice,
    NotSerial,  // it opened, but takes no line settings
    Denied,     // the system refused this user (on Windows mostly another program holding the port)
    Held,       // another program has the port
    NoHardware, // the name is there, nothing answers behind it
    Other,
};

struct PortOpenFailure {
    PortProblem problem = PortProblem::Other;
    std::string message;
};

// For a device that openSerialDevice(path) refused, from the refusal's own
// error: asking again could race the program that holds the port.
// The same words for the command line and for the dialog's log line.
PortOpenFailure describeOpenFailure(const std::string& path, const OpenResult& refused);

// The advice for a device the user may not open: the group that owns it and
// how to join it.
std::string permissionAdvice(const std::string& path, const std::string& group, bool groupMayUse);

// Each port of a run holds a descriptor of its own while it runs: the soft
// limit of open files is raised to the hard one at start (nothing to do on
// Windows), and a run that would still go past it is refused before it opens
// anything, with the limit and how to raise it.
void raiseOpenFileLimit();
std::optional<std::string> tooManyPorts(std::size_t ports);

} // namespace qvlk
