#pragma once
// The files a run writes, one per port: FILE with {port} in it names each.

#include "cli/exit_status.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvlk::cli {

// FILE with "{port}" replaced by the port's file name (ttyUSB0).
std::string fileForPort(const std::string& file, const std::string& port);

// Refused when two ports would write one file, each over the other's: with
// several ports the name must hold {port}, and no two may come out the same.
// option names the file in the message ("--backup", "export to").
std::optional<Failure> sameFileTwice(const std::vector<std::string>& ports, const std::optional<std::string>& file,
                                     std::string_view option);

} // namespace qvlk::cli
