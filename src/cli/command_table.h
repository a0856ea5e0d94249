#pragma once
// The commands of qvlk, one row each: the words that name it, its operand, the
// options it takes, its help line, how its job is made from the arguments and
// what it does on each port. Parsing, the usage checks, the dispatch and the
// help text all read this table.

#include "cli/exit_status.h"

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace qvlk {
class SerialLink;
}

namespace qvlk::cli {

struct Args;
struct Job;
struct PortResult;

enum class Operand {
    None,
    File,    // one FILE, written (export)
    Profile, // one FILE, the profile read (import): it stands for --profile
};

struct Command {
    std::string_view name;       // the first word: "read", "chip"
    std::string_view subcommand; // the second, for the chip's commands; else empty
    std::string_view synopsis;   // after the words in the help: "FILE", "VALUES"
    std::string_view help;
    Operand operand;
    unsigned options; // the OptionGroups it takes besides those of every command
    // The refusal when no value option is given, for a command that needs one
    // before it can check anything else; empty when none is needed.
    std::string_view nothingGiven;
    // The job's parts that come from the arguments, checked before any port
    // is opened; null when there are none.
    std::optional<Failure> (*prepare)(const Args& args, Job& job);
    // What it does on each port.
    void (*run)(const Job& job, SerialLink& link, PortResult& result);
    // ports: without --port it lists the machine's serial devices, and says
    // a port's failure in the listing on standard output.
    bool listsPorts = false;
    // A command's own usage check, after its words and before its options;
    // null when it has none.
    std::optional<std::string> (*check)(const Args& args) = nullptr;
    // A command that runs as a whole rather than on each port in turn
    // (watch): it gives the run's status. Null for the others.
    int (*runWhole)(const Args& args, const Job& job, std::ostream& out, std::ostream& err) = nullptr;
};

std::span<const Command> commands();

// The command the words name: the first, and the second for a command that
// has subcommands. Null when they name none.
const Command* findCommand(std::string_view name, std::string_view subcommand);
// Whether the first word names a command with subcommands ("chip").
bool hasSubcommands(std::string_view name);

// "chip write", "read".
std::string fullName(const Command& command);
// The first command in the table that takes any of the option groups.
const Command* firstCommandTaking(unsigned groups);
// The commands that take any of the option groups, by their full names, in
// the table's order and each once: "write and import". An import's FILE
// counts as taking --profile when withOperands is set.
std::string commandsTaking(unsigned groups, bool withOperands);

} // namespace qvlk::cli
