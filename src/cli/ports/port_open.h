#pragma once
// Opening a port for a command, and saying why it could not be opened in words
// that tell the user what to do.

#include "platform/serial_device.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qvlk::cli {

class TraceLog;

struct OpenedPort {
    std::unique_ptr<SerialDevice> device; // set when status is kOk
    int status = 0;                       // an ExitStatus
    std::string message;                  // why it failed
};

using DeviceOpener = std::function<OpenResult(const std::string& path)>;

// Opens the device with the tool's line settings, behind the trace when one is given.
OpenedPort openPort(const std::string& path, TraceLog* trace, const DeviceOpener& open = openSerialDevice);

// Why a device that openSerialDevice refused cannot be opened, and the status
// for it: absent, permission denied (with the group to join), held by another
// program (with its process when it can be seen), not a serial line.
struct OpenFailure {
    int status = 0;
    std::string message;
};
OpenFailure diagnoseOpenFailure(const std::string& path, const OpenResult& refused);

} // namespace qvlk::cli
