#pragma once
// The values a write is given: a profile's, read from its file, then the
// options on top of them; checked before anything is sent.

#include "cli/args.h"
#include "cli/exit_status.h"
#include "cli/value_request.h"

#include <optional>
#include <string>
#include <variant>

namespace qvlk::cli {

// profile: the file to read first, if any ("-" is standard input).
std::variant<Request, Failure> requestOf(const Args& args, const std::optional<std::string>& profile);

} // namespace qvlk::cli
