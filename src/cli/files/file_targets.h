#pragma once
// The files a run writes (export's FILE, --backup, --log) are refused before
// anything is sent when they are a serial line: written there, a profile
// goes down the line as frames. The user's own terminal, standard output,
// /dev/tty, /dev/null, FIFOs and pipes stay written through.

#include "cli/exit_status.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvlk::cli {

// Refused (usage, nothing sent) when file, with {port} put in for each of the
// ports, names one of the ports (a link followed, a glob matched) or another
// serial line. option names the file in the message ("--backup").
std::optional<Failure> fileOnALine(const std::optional<std::string>& file, std::string_view option,
                                   const std::vector<std::string>& ports);

// Why path is no file to write, as "that is the port /dev/ttyUSB0, not a
// file"; none when it may be written. What the path opens is the system's
// to say (platform/path_device.h).
std::optional<std::string> lineBehind(const std::string& path, const std::vector<std::string>& ports);

} // namespace qvlk::cli
