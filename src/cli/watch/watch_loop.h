#pragma once
// The loop of qvlk watch: each device that appears is configured on a thread
// of its own, a path again only once its device has gone and come back.

#include "cli/watch/watch_log.h"
#include "platform/device_watcher.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace qvlk::cli {

// Configures the module on a port that appeared. None when the stop came
// before anything was written. The loop sets the record's time and duration.
using Configure = std::function<std::optional<WatchRecord>(const std::string& port, std::stop_token stop)>;

struct WatchOutcome {
    std::string port;
    std::optional<WatchRecord> record;
};
// Called on the loop's thread with the outcomes that came together, in the
// order they came, so that their records are kept together; for each, false
// says its record could not be kept, and stops the watch as a stop would.
using Report = std::function<std::vector<bool>(const std::vector<WatchOutcome>&)>;

struct WatchSummary {
    int configured = 0;
    int unchanged = 0;
    int failed = 0;
    std::vector<std::string> failedPorts;
    std::vector<std::string> stoppedPorts; // stopped before anything was written
    std::vector<std::string> notRecorded;  // handled, but the record could not be kept
    int status = 0;                        // of the first failure
};

// Configures those present first, then each that appears. Returns once count
// results came, stopFd became readable or report refused, and the
// configurations under way have ended. stop is asked of the configurations
// then: one that has not begun to write leaves its module alone.
WatchSummary watchDevices(DeviceWatcher& watcher, int stopFd, const Configure& configure, const Report& report,
                          std::optional<std::size_t> count);

} // namespace qvlk::cli
