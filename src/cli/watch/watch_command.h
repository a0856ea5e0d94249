#pragma once
// qvlk watch: every module plugged in is configured with the profile, verified
// and put on record, until --count results or a stopping signal.

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/watch/watch_log.h"

#include <chrono>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>

namespace qvlk::cli {

// Waits up to `wait` for the module to answer the presence probe, then runs
// the job (an import that skips unchanged words) on the port. None when the
// stop came before anything was written to the module.
std::optional<WatchRecord> configureWhenAnswering(const Job& job, const std::string& port, std::chrono::seconds wait,
                                                  const std::stop_token& stop);

// What is wrong with the watch's own options on the command line, if anything.
std::optional<std::string> watchUsageProblem(const Args& args);

// The job's request is the profile's, checked, with the options on top.
int watchCommand(const Args& args, const Job& job, std::ostream& out, std::ostream& err);

} // namespace qvlk::cli
