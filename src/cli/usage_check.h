#pragma once
// The checks of the command line that need no port, read from the command
// table: the command's words, its operand, and the options it takes.

#include "cli/args.h"
#include "cli/command_table.h"
#include "cli/exit_status.h"

#include <variant>

namespace qvlk::cli {

// The command the arguments name, or why they do not fit it. The checks run
// in one order, and the first that fails is said; nothing is sent on any.
std::variant<const Command*, Failure> checkUsage(const Args& args);

} // namespace qvlk::cli
