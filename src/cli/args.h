#pragma once
// The command line of qvlk: a command, its operands, and options in any place.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qvlk::cli {

struct Args {
    std::string command;               // ports, read, ..., watch, records, help
    std::vector<std::string> operands; // FILE for export and import; the chip command
    std::vector<std::string> ports;    // --port values as given (globs not yet expanded)
    bool json = false;
    bool trace = false;
    bool probe = false;
    bool nearest = false;
    bool help = false;
    bool version = false;
    std::optional<std::string> backup;
    std::optional<std::string> profile;
    std::optional<std::string> log, count, wait;            // watch
    std::optional<std::string> record, station;             // watch and records
    std::optional<std::string> spool;                       // watch
    std::optional<std::string> since, until, adapterSerial; // records
    bool failed = false;                                    // records
    // Value options (--band 433), name without "--", in the order given.
    std::vector<std::pair<std::string, std::string>> values;
};

struct UsageError {
    std::string message;
};

// The options are those of cli/options.h.
std::variant<Args, UsageError> parseArgs(const std::vector<std::string_view>& arguments);

} // namespace qvlk::cli
