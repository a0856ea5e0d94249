#pragma once
// Where a watch sends its records besides the log: a record server shared by
// several stations. Each record is first appended whole to a local spool and
// synced, then sent by a thread of its own, so that the watch never waits on
// the server and a record survives the server, the network and the station
// going away. A later watch for the same server sends what an earlier one
// left in the spool.

#include "cli/records/record_server.h"

#include <chrono>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace qvlk::cli {

struct RecordSinkSettings {
    std::string url;      // a libpq connection URI, or "postgresql:" for the PG* variables
    std::string spoolDir; // empty: $XDG_STATE_HOME/qvlk/spool, else ~/.local/state/qvlk/spool
};

struct SinkState {
    std::size_t sent = 0;
    std::size_t spooled = 0; // taken but not yet on the server
    std::string spoolFile;
    std::string lastError; // why the server did not take them, when spooled
};

class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Appends the lines (one JSON object each) to the spool with one sync and
    // wakes the sender. Empty when the records are kept, else why they could
    // be neither spooled nor sent.
    virtual std::string add(const std::vector<std::string>& lines) = 0;
    // Gives the sender up to `patience` to empty the spool, then stops it.
    virtual SinkState finish(std::chrono::milliseconds patience) = 0;
};

// A refusal (a URL libpq cannot read, a server that refuses the login, a spool
// that cannot be made) is the text; a server that cannot be reached is no
// refusal: its records wait in the spool, and `warning` says so.
std::variant<std::unique_ptr<RecordSink>, std::string> openRecordSink(const RecordSinkSettings& settings,
                                                                      std::string& warning);

} // namespace qvlk::cli

namespace qvlk::cli {

// The records on the server that the filter lets through, oldest first, or why not.
std::variant<std::vector<nlohmann::ordered_json>, std::string> serverRecords(const std::string& url,
                                                                             const RecordFilter& filter);

} // namespace qvlk::cli
