#include "cli/records/record_server.h"

#include <regex>

namespace qvlk::cli {

bool recordMatches(const nlohmann::ordered_json& record, const RecordFilter& filter)
{
    const auto text = [&](const char* key) {
        const auto it = record.find(key);
        return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto equals = [&](const char* key, const std::optional<std::string>& wanted) {
        return !wanted || (record.contains(key) && record[key].is_string() && record[key] == *wanted);
    };
    // Both times are in one form, so that text order is time order.
    const std::string time = text("time");
    if ((filter.since && time < *filter.since) || (filter.until && time >= *filter.until))
        return false;
    if (filter.failedOnly && record.value("ok", false))
        return false;
    return equals("port", filter.port) && equals("adapter_serial", filter.adapterSerial) &&
           equals("station", filter.station);
}

std::string withoutPassword(const std::string& url)
{
    // postgresql://user:secret@host/db, and password=secret in the key=value form.
    static const std::regex inUri(R"(^(postgres(ql)?://[^:@/?]*):[^@/?]*@)");
    static const std::regex inKeywords(R"((^|[\s&?])password\s*=\s*('([^'\\]|\\.)*'|[^\s&]*))");
    std::string out = std::regex_replace(url, inUri, "$1@");
    return std::regex_replace(out, inKeywords, "$1password=***");
}

} // namespace qvlk::cli
