#pragma once
// The shared record of several stations: a PostgreSQL table with one row per
// module result, reached through libpq. Every statement is fixed text with
// its values passed as parameters.

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qvlk::cli {

// The layout this qvlk creates and writes; older layouts are upgraded.
inline constexpr int kRecordLayout = 2;

// What `qvlk records` asks for; unset parts match every record.
struct RecordFilter {
    std::optional<std::string> since, until; // ISO 8601, UTC ("2026-12-25T10:00:00.000Z"); until excluded
    std::optional<std::string> port, adapterSerial, station;
    bool failedOnly = false;
};

// Whether a record (a log line's object) passes the filter.
bool recordMatches(const nlohmann::ordered_json& record, const RecordFilter& filter);

// The connection text without a password, for messages and the spool's name:
// "postgresql://ann@db.example/line" for "postgresql://ann:secret@db.example/line".
std::string withoutPassword(const std::string& url);

class RecordServer {
public:
    // "postgresql:" alone takes everything from the PG* environment variables.
    explicit RecordServer(std::string url);
    ~RecordServer();
    RecordServer(const RecordServer&) = delete;
    RecordServer& operator=(const RecordServer&) = delete;

    // Connects if not connected and brings the table to this qvlk's layout.
    // Empty on success, else why not (no password in it).
    std::string connect();
    // Creates the tables of a layout up to `layout` alone: for upgrading tests.
    std::string connectAtLayout(int layout);
    bool connected() const;
    // Whether the last connect failed at the server or in the URL (a login
    // refused, a database not there, a newer layout) rather than on the way.
    bool refused() const { return refused_; }
    // Inserts the record; one whose id is there already is left as it is.
    // Empty on success; on failure the connection is dropped.
    std::string insert(const nlohmann::ordered_json& record);
    // The records the filter lets through, oldest first.
    std::variant<std::vector<nlohmann::ordered_json>, std::string> select(const RecordFilter& filter);

private:
    struct Connection;
    std::string url_;
    std::unique_ptr<Connection> connection_;
    bool refused_ = false;
};

} // namespace qvlk::cli
