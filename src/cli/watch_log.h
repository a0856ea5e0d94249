#pragma once
// The record of one module a watch handled: one JSON object on one line, for
// standard output and for the log that several watches may share.

#include "cli/adapter_identity.h"
#include "cli/commands.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <mutex>
#include <string>

namespace qvlk::cli {

struct WatchRecord {
    std::chrono::system_clock::time_point time; // when the result came
    PortResult result;
    AdapterIdentity adapter;
    std::chrono::milliseconds duration{0}; // from the device's appearance to the result
};

// "configured", "unchanged" or "failed".
std::string resultName(const PortResult& result);

// 2026-12-22T09:45:00.123Z
std::string utcTimeText(std::chrono::system_clock::time_point time);

nlohmann::ordered_json recordJson(const WatchRecord& record);

// A log file opened for appending only: every line goes out in one write(),
// so that lines of several processes never mix, and reaches the file at once.
class AppendLog {
public:
    // Empty on success, else why the file cannot be written.
    std::string open(const std::string& path);
    ~AppendLog();
    bool isOpen() const { return fd_ >= 0; }
    // Empty on success, else why the line was not written whole.
    std::string append(const std::string& line);

private:
    int fd_ = -1;
    std::string path_;
    std::mutex mutex_;
};

} // namespace qvlk::cli
