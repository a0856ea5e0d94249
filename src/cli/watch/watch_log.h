#pragma once
// The record of one module a watch handled: one JSON object on one line, for
// standard output and for the log that several watches may share.

#include "cli/commands.h"
#include "cli/ports/adapter_identity.h"
#include "platform/append_file.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace qvlk::cli {

struct WatchRecord {
    std::chrono::system_clock::time_point time; // when the result came
    PortResult result;
    AdapterIdentity adapter;
    std::chrono::milliseconds duration{0}; // from the device's appearance to the result
    std::string id;                        // the record's own, made when it is reported
    std::string station;                   // the station it came from
};

// "configured", "unchanged" or "failed".
std::string resultName(const PortResult& result);

// 2026-12-22T09:45:00.123Z
std::string utcTimeText(std::chrono::system_clock::time_point time);

nlohmann::ordered_json recordJson(const WatchRecord& record);

// The log file that several watches may share (platform/append_file.h): a
// line goes in whole or not at all, and reaches the disk at once.
class AppendLog {
public:
    AppendLog() = default;
    // A log that writes through this file (a test's, that stops part way).
    explicit AppendLog(AppendFile file) : file_(std::move(file)) {}
    AppendLog(const AppendLog&) = delete;
    AppendLog& operator=(const AppendLog&) = delete;
    // Empty on success, else why the file cannot be written.
    std::string open(const std::string& path);
    bool isOpen() const { return file_.isOpen(); }
    // Empty when the lines went in whole, one after another, and reached the
    // disk with one sync; else why the file holds none of them. Records that
    // are ready together are synced together.
    std::string append(const std::vector<std::string>& lines);
    std::string append(const std::string& line) { return append(std::vector{line}); }

private:
    AppendFile file_;
    std::string path_;
};

} // namespace qvlk::cli
