#pragma once
// The record of one module a watch handled: one JSON object on one line, for
// standard output and for the log that several watches may share.

#include "cli/commands.h"
#include "cli/ports/adapter_identity.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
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

// A log file opened for appending only (O_APPEND; FILE_APPEND_DATA on
// Windows) that several watches may share. Each holds the file's exclusive
// lock (flock; LockFileEx on Windows) while it appends a line, so that lines
// never mix; a line that does not go in whole is cut off again, back to the
// length the file had before it, and every line reaches the disk at once.
class AppendLog {
public:
#ifndef _WIN32
    // The call that puts bytes into the file: ::write, or in a test one that
    // stops part way as a full disk does.
    using WriteCall = std::function<long(int fd, const char* data, std::size_t size)>;
    explicit AppendLog(WriteCall write = {});
#else
    AppendLog() = default;
#endif
    AppendLog(const AppendLog&) = delete;
    AppendLog& operator=(const AppendLog&) = delete;
    // Empty on success, else why the file cannot be written.
    std::string open(const std::string& path);
    ~AppendLog();
#ifdef _WIN32
    bool isOpen() const { return file_ != nullptr; }
#else
    bool isOpen() const { return fd_ >= 0; }
#endif
    // Empty when the lines went in whole, one after another, and reached the
    // disk with one sync; else why the file holds none of them. Records that
    // are ready together are synced together.
    std::string append(const std::vector<std::string>& lines);
    std::string append(const std::string& line) { return append(std::vector{line}); }

private:
#ifdef _WIN32
    void* file_ = nullptr; // a HANDLE
#else
    std::string writeWhole(const std::string& text);

    WriteCall write_;
    int fd_ = -1;
#endif
    bool disk_ = false; // a file that has a length to cut back to
    std::string path_;
    std::mutex mutex_;
};

} // namespace qvlk::cli
