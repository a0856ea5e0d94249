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
#include <variant>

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

// What a command does on one port, and what one that runs as a whole does
// (it gives the run's status).
using PortAction = void (*)(const Job& job, SerialLink& link, PortResult& result);
using WholeAction = int (*)(const Args& args, const Job& job, std::ostream& out, std::ostream& err);

// How a command runs. On each port: the ports given (or port 1), side by side.
// As a listing: the same, or without --port the machine's serial devices, and
// a port's failure is said in the listing on standard output (ports). As a
// whole: the command runs once and finds its ports itself (watch).
struct OnEachPort {
    PortAction action;
};
struct AsAListing {
    PortAction action;
};
struct AsAWhole {
    WholeAction action;
};
using Runs = std::variant<OnEachPort, AsAListing, AsAWhole>;

// A row names what it sets; the compiler warns of a row without its name,
// help or runs.
struct Command {
    std::string_view name;            // the first word: "read", "chip"
    std::string_view subcommand = {}; // the second, for the chip's commands; else empty
    std::string_view synopsis = {};   // after the words in the help: "FILE", "VALUES"
    std::string_view help;
    Operand operand = Operand::None;
    unsigned options = 0; // the OptionGroups it takes besides those of every command
    // The command's own usage check, after its words and the options of other
    // commands that it checks itself; null when it has none.
    std::optional<std::string> (*check)(const Args& args) = nullptr;
    // The job's parts that come from the arguments, checked before any port
    // is opened; null when there are none.
    std::optional<Failure> (*prepare)(const Args& args, Job& job) = nullptr;
    Runs runs;
};

// What the command does on each port; null for one that runs as a whole.
PortAction portAction(const Command& command);
bool listsPorts(const Command& command);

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
