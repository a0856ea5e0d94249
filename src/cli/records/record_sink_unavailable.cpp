#include "cli/records/record_sink.h"

namespace qvlk::cli {

namespace {

// The build for Windows is made without PostgreSQL's client library (CMake
// takes this file where libpq is not found).
constexpr const char* kNoClient =
    "this qvlk.exe has no PostgreSQL client: keep the records with --log FILE, and "
    "reach the record server from Linux";

} // namespace

std::variant<std::unique_ptr<RecordSink>, std::string> openRecordSink(const RecordSinkSettings&, std::string&)
{
    return std::string(kNoClient);
}

std::variant<std::vector<nlohmann::ordered_json>, std::string> serverRecords(const std::string&, const RecordFilter&)
{
    return std::string(kNoClient);
}

} // namespace qvlk::cli
