#pragma once
// What qvlk does on one port: the port is opened, the command runs the core's
// exchanges through the port's own link and delay, and says how it went.

#include "cli/chip_fields.h"
#include "cli/module_values.h"
#include "cli/ports/port_open.h"
#include "cli/value_request.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qvlk {
class SerialLink;
}

namespace qvlk::cli {

class TraceLog;
struct Command;

struct PortResult {
    std::string port;
    int status = 0;                      // an ExitStatus
    std::string error;                   // what went wrong and what to do, when status is not 0
    std::string done;                    // what was done: "read", "written and verified", ...
    std::vector<std::string> notes;      // also said: a nearest step taken, a file written
    std::optional<SettingsWords> words;  // the module's words at the end
    std::optional<SettingsWords> before; // a write's words found before it
    std::string written;                 // what a write sent, once all of it went out: "the five words ..."
    bool verified = false;               // a read then found the module holding it
    bool unchanged = false;              // the module held the intent already: no write frame went out
    bool nothingAnswered = false;        // the presence probe found no module; nothing else was sent
    nlohmann::ordered_json extra = nlohmann::ordered_json::object(); // more for --json
    std::string block;                                               // labelled lines shown when the run has one port
    std::string line; // the same on one line, for several ports (or always, without a block)
};

// What every port of a run is given; read only while the ports run.
struct Job {
    const Command* command = nullptr;
    Request request;                   // write and import
    std::optional<std::string> file;   // export: the file, {port} replaced per port
    std::optional<std::string> backup; // write and import: --backup
    bool probe = false;                // ports --probe
    ChipRequest chipRequest;           // chip write
    TraceLog* trace = nullptr;
    std::ostream* standardOutput = nullptr; // where a file named "-" goes
    DeviceOpener open = openSerialDevice;   // tests put in-memory devices behind it
};

// Opens the port and runs the job's command on it.
PortResult runOnPort(const Job& job, const std::string& port);

// The module's commands on an open port, as the command table runs them.
void readCommand(const Job& job, SerialLink& link, PortResult& result);
void defaultCommand(const Job& job, SerialLink& link, PortResult& result);
void exportCommand(const Job& job, SerialLink& link, PortResult& result);
void writeCommand(const Job& job, SerialLink& link, PortResult& result); // write and import
void portsCommand(const Job& job, SerialLink& link, PortResult& result);

} // namespace qvlk::cli
