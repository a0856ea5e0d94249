#pragma once
// qvlk records: the watch's records read back, from its log or from the record
// server, through one filter and one printer.

#include "cli/args.h"
#include "cli/commands.h"

#include <optional>
#include <ostream>
#include <string>

namespace qvlk::cli {

// An ISO 8601 date or time ("2026-12-25", "2026-12-25T14:30", "...:05.250+01:00";
// UTC unless an offset is given) in the records' own form, or none. A date
// alone is its first moment, or with dateMeansItsEnd the first moment after it.
std::optional<std::string> utcTimeOf(const std::string& text, bool dateMeansItsEnd);

std::optional<std::string> recordsUsageProblem(const Args& args);
int recordsCommand(const Args& args, const Job& job, std::ostream& out, std::ostream& err);

} // namespace qvlk::cli
