#pragma once
// How a run reports: each port's result as text or as one JSON object, and a
// refusal of the whole run.

#include "cli/commands.h"
#include "cli/exit_status.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <string_view>

namespace qvlk::cli {

// The port's object for --json; command is the first word given.
nlohmann::ordered_json resultJson(std::string_view command, const PortResult& result);

// One line of JSON. A byte that is not UTF-8 (a device's or a file's name may
// hold one) is shown as U+FFFD: the library would throw on it.
std::string jsonLine(const nlohmann::ordered_json& json);

// The port's result as text: what was done on out, with the block of a run of
// one port or the line of a run of several; notes and failures on err, or a
// failure on out when it is part of a listing. Names and messages, which
// quote what was given, are shown as terminalText shows them.
void printResult(const PortResult& result, bool alone, bool failureInListing, std::ostream& out, std::ostream& err);

// A refusal of the run as a whole, before or instead of any port: one JSON
// object on out, or the message on err (with a pointer to --help for bad
// usage). Gives the failure's status.
int refuseRun(bool json, std::string_view command, const Failure& failure, bool suggestHelp, std::ostream& out,
              std::ostream& err);

} // namespace qvlk::cli
