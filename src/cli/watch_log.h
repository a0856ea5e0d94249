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
    std::string id;                        // the record's own, made when it is reported
    std::string station;                   // the station it came from
};

// "configured", "unchanged" or "failed".
std::string resultName(const PortResult& result);

// 2026-12-22T09:45:00.123Z
std::string utcTimeText(std::chrono::system_clock::time_point time);

nlohmann::ordered_json recordJson(const WatchRecord& record);

// A log file opened for appending only (O_APPEND; FILE_APPEND_DATA on
// Windows): every line goes out in one write, so that lines of several
// processes never mix, and reaches the disk at once.
class AppendLog {
public:
    // Empty on success, else why the file cannot be written.
    std::string open(const std::string& path);
    ~AppendLog();
#ifdef _WIN32
    bool isOpen() const { return file_ != nullptr; }
#else
    bool isOpen() const { return fd_ >= 0; }
#endif
    // Empty on success, else why the line was not written whole.
    std::string append(const std::string& line);

private:
#ifdef _WIN32
    void* file_ = nullptr; // a HANDLE opened with FILE_APPEND_DATA alone
#else
    int fd_ = -1;
#endif
    std::string path_;
    std::mutex mutex_;
};

} // namespace qvlk::cli
