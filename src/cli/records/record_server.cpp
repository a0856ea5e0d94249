#include "cli/records/record_server.h"

#include <libpq-fe.h>

#include <array>
#include <string_view>

namespace qvlk::cli {
namespace {

// Two stations that find no table at the same moment must not both create it.
constexpr const char* kLayoutLock = "SELECT pg_advisory_xact_lock(5137720114)";

// The steps from one layout to the next: step i brings layout i to i + 1.
constexpr std::array<const char*, kRecordLayout> kLayoutSteps = {
    R"(CREATE TABLE IF NOT EXISTS module_records (
         id uuid PRIMARY KEY,
         time timestamptz NOT NULL,
         station text NOT NULL,
         port text NOT NULL,
         device text,
         by_id text,
         adapter_serial text,
         ok boolean NOT NULL,
         result text NOT NULL,
         status integer NOT NULL,
         error text,
         before jsonb,
         after jsonb,
         settings jsonb,
         duration_ms integer NOT NULL,
         qvlk_version text NOT NULL))",
    R"(CREATE INDEX IF NOT EXISTS module_records_time ON module_records (time);
       CREATE INDEX IF NOT EXISTS module_records_adapter_serial ON module_records (adapter_serial);
       CREATE INDEX IF NOT EXISTS module_records_station ON module_records (station))",
};

constexpr const char* kInsert =
    "INSERT INTO module_records (id, time, station, port, device, by_id, adapter_serial, ok, result, status, "
    "error, before, after, settings, duration_ms, qvlk_version) VALUES ($1::uuid, $2::timestamptz, $3, $4, $5, $6, "
    "$7, $8::boolean, $9, $10::integer, $11, $12::jsonb, $13::jsonb, $14::jsonb, $15::integer, $16) "
    "ON CONFLICT (id) DO NOTHING";

// The row as the log's line: the same keys in the same order.
constexpr const char* kSelect =
    "SELECT json_build_object('id', id, 'time', to_char(time AT TIME ZONE 'UTC', "
    "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), 'station', station, 'port', port, 'device', device, 'by_id', by_id, "
    "'adapter_serial', adapter_serial, 'ok', ok, 'result', result, 'error', error, 'status', status, "
    "'before', before, 'after', after, 'settings', settings, 'duration_ms', duration_ms, "
    "'qvlk_version', qvlk_version)::text FROM module_records "
    "WHERE ($1::timestamptz IS NULL OR time >= $1::timestamptz) AND ($2::timestamptz IS NULL OR time < "
    "$2::timestamptz) "
    "AND ($3::text IS NULL OR port = $3) AND ($4::text IS NULL OR adapter_serial = $4) "
    "AND ($5::text IS NULL OR station = $5) AND (NOT $6::boolean OR NOT ok) ORDER BY time, id";

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The password the connection text holds, so that no message repeats it.
std::string passwordOf(const std::string& url)
{
    std::string password;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    PQfreemem(error);
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (std::string_view(o->keyword) == "password" && o->val)
            password = o->val;
    PQconninfoFree(options);
    return password;
}

// libpq's message on one line, and without the password.
std::string scrubbed(std::string message, const std::string& password)
{
    for (char& c : message)
        if (c == '\n' || c == '\t')
            c = ' ';
    while (!message.empty() && message.back() == ' ')
        message.pop_back();
    for (std::size_t at; (at = message.find("  ")) != std::string::npos;)
        message.erase(at, 1);
    if (!password.empty())
        for (std::size_t at; (at = message.find(password)) != std::string::npos;)
            message.replace(at, password.size(), "***");
    return message;
}

bool readable(const std::string& url)
{
    if (url == "postgresql:")
        return true;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    PQfreemem(error);
    PQconninfoFree(options);
    return options != nullptr;
}

// libpq's URI forms; "postgresql:" alone stands for the PG* variables.
std::string conninfoOf(const std::string& url) { return url == "postgresql:" ? std::string() : url; }

// Brings the tables to the layout in one transaction, or leaves them as they
// were: a layout newer than the one asked for is refused.
std::string bringToLayout(PGconn* pg, int layout, const std::string& where, const std::string& password)
{
    const auto failed = [&](const char* what) {
        const std::string message = scrubbed(PQerrorMessage(pg), password);
        const Result rolledBack(PQexec(pg, "ROLLBACK"));
        return std::string("the record server ") + where + " refused " + what + ": " + message;
    };
    const auto exec = [&](const char* sql) {
        Result r(PQexec(pg, sql));
        const auto status = PQresultStatus(r.get());
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ? std::move(r) : Result();
    };
    if (!exec("BEGIN") || !exec(kLayoutLock) ||
        !exec("CREATE TABLE IF NOT EXISTS qvlk_schema (version integer NOT NULL)"))
        return failed("the layout check");
    Result found = exec("SELECT version FROM qvlk_schema");
    if (!found)
        return failed("the layout check");
    const int there = PQntuples(found.get()) > 0 ? std::atoi(PQgetvalue(found.get(), 0, 0)) : 0;
    if (there > layout) {
        const Result rolledBack(PQexec(pg, "ROLLBACK"));
        return "the record server " + where + " holds module_records in layout " + std::to_string(there) +
               ", newer than this qvlk's (" + std::to_string(layout) + "); use a newer qvlk, nothing was changed";
    }
    for (int step = there; step < layout; ++step)
        if (!exec(kLayoutSteps[static_cast<std::size_t>(step)]))
            return failed("the layout upgrade");
    const std::string version = std::to_string(layout);
    const char* params[] = {version.c_str()};
    const char* setVersion = there == 0 ? "INSERT INTO qvlk_schema (version) VALUES ($1::integer)"
                                        : "UPDATE qvlk_schema SET version = $1::integer";
    Result set(PQexecParams(pg, setVersion, 1, nullptr, params, nullptr, nullptr, 0));
    if (PQresultStatus(set.get()) != PGRES_COMMAND_OK || !exec("COMMIT"))
        return failed("the layout upgrade");
    return {};
}

} // namespace

struct RecordServer::Connection {
    PGconn* pg = nullptr;
    ~Connection() { PQfinish(pg); }
};

RecordServer::RecordServer(std::string url) : url_(std::move(url)) {}
RecordServer::~RecordServer() = default;

bool RecordServer::connected() const { return connection_ && PQstatus(connection_->pg) == CONNECTION_OK; }

std::string RecordServer::connect() { return connectAtLayout(kRecordLayout); }

std::string RecordServer::connectAtLayout(int layout)
{
    if (connected())
        return {};
    refused_ = true;
    if (!readable(url_))
        return "the record server's URL " + withoutPassword(url_) + " is not one libpq reads (" +
               "postgresql://USER@HOST/DATABASE, or postgresql: for the PG* variables)";
    const std::string password = passwordOf(url_);
    const std::string conninfo = conninfoOf(url_);
    // The connection text comes last so that what it says wins.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"5", "qvlk", conninfo.c_str(), nullptr};
    auto connection = std::make_unique<Connection>();
    connection->pg = PQconnectdbParams(keywords, values, 1);
    // The server's notices ("already exists, skipping") are no news for the operator.
    PQsetNoticeProcessor(
        connection->pg, [](void*, const char*) {}, nullptr);
    if (PQstatus(connection->pg) != CONNECTION_OK) {
        // The server's own refusals come as FATAL; the rest failed on the way there.
        const std::string message = PQerrorMessage(connection->pg);
        refused_ = message.find("FATAL:") != std::string::npos;
        return "cannot reach the record server " + withoutPassword(url_) + ": " + scrubbed(message, password);
    }
    if (std::string error = bringToLayout(connection->pg, layout, withoutPassword(url_), password); !error.empty())
        return error;
    connection_ = std::move(connection);
    refused_ = false;
    return {};
}

std::string RecordServer::insert(const nlohmann::ordered_json& record)
{
    if (std::string error = connect(); !error.empty())
        return error;
    std::vector<std::string> texts;
    std::vector<const char*> params;
    constexpr std::array<const char*, 16> kKeys = {"id",     "time",     "station",        "port",
                                                   "device", "by_id",    "adapter_serial", "ok",
                                                   "result", "status",   "error",          "before",
                                                   "after",  "settings", "duration_ms",    "qvlk_version"};
    texts.reserve(kKeys.size());
    for (const char* key : kKeys) {
        const auto it = record.find(key);
        if (it == record.end() || it->is_null()) {
            texts.emplace_back();
            params.push_back(nullptr);
            continue;
        }
        texts.push_back(it->is_string() ? it->get<std::string>() : it->dump());
        params.push_back(texts.back().c_str());
    }
    Result r(PQexecParams(connection_->pg, kInsert, static_cast<int>(params.size()), nullptr, params.data(), nullptr,
                          nullptr, 0));
    if (PQresultStatus(r.get()) == PGRES_COMMAND_OK)
        return {};
    const std::string message = scrubbed(PQerrorMessage(connection_->pg), passwordOf(url_));
    connection_.reset();
    return "the record server " + withoutPassword(url_) + " did not take the record: " + message;
}

std::variant<std::vector<nlohmann::ordered_json>, std::string> RecordServer::select(const RecordFilter& filter)
{
    if (std::string error = connect(); !error.empty())
        return error;
    const auto text = [](const std::optional<std::string>& value) { return value ? value->c_str() : nullptr; };
    const char* params[] = {text(filter.since),         text(filter.until),   text(filter.port),
                            text(filter.adapterSerial), text(filter.station), filter.failedOnly ? "true" : "false"};
    Result r(PQexecParams(connection_->pg, kSelect, 6, nullptr, params, nullptr, nullptr, 0));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        return "the record server " + withoutPassword(url_) +
               " did not answer the query: " + scrubbed(PQerrorMessage(connection_->pg), passwordOf(url_));
    std::vector<nlohmann::ordered_json> rows;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        auto row = nlohmann::ordered_json::parse(PQgetvalue(r.get(), i, 0));
        // The log leaves out what a record lacks: no error when it went well, no settings without words.
        for (const char* key : {"error", "settings"})
            if (row[key].is_null())
                row.erase(key);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace qvlk::cli
