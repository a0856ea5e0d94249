#include "cli/watch/watch_log.h"

#include "cli/exit_status.h"
#include "cli/records/record_identity.h"

#include <cstdio>
#include <ctime>

namespace qvlk::cli {

std::string resultName(const PortResult& result)
{
    if (result.status != kOk)
        return "failed";
    return result.unchanged ? "unchanged" : "configured";
}

std::string utcTimeText(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(time.time_since_epoch());
    const std::time_t seconds = static_cast<std::time_t>(floor<std::chrono::seconds>(ms).count());
    const int millis = static_cast<int>(ms.count() - static_cast<long long>(seconds) * 1000);
    std::tm utc{};
#ifdef _WIN32
    ::gmtime_s(&utc, &seconds);
#else
    ::gmtime_r(&seconds, &utc);
#endif
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    return text;
}

nlohmann::ordered_json recordJson(const WatchRecord& record)
{
    const PortResult& r = record.result;
    nlohmann::ordered_json j;
    j["id"] = record.id;
    j["time"] = utcTimeText(record.time);
    j["station"] = record.station;
    j["port"] = r.port;
    const auto orNull = [](const std::optional<std::string>& text) {
        return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
    };
    j["device"] = orNull(record.adapter.device);
    j["by_id"] = orNull(record.adapter.byId);
    j["adapter_serial"] = orNull(record.adapter.serial);
    j["ok"] = r.status == kOk;
    j["result"] = resultName(r);
    if (r.status != kOk)
        j["error"] = r.error;
    j["status"] = r.status;
    j["before"] = r.before ? wordsJson(*r.before) : nlohmann::ordered_json(nullptr);
    j["after"] = r.words ? wordsJson(*r.words) : nlohmann::ordered_json(nullptr);
    if (r.words)
        j["settings"] = valuesJson(decodeSettings(*r.words));
    j["duration_ms"] = record.duration.count();
    j["qvlk_version"] = qvlkVersion();
    return j;
}

std::string AppendLog::open(const std::string& path)
{
    if (const auto failure = file_.openShared(path)) {
        const char* what =
            failure->step == AppendOpenFailure::Step::Lock ? "cannot lock the log " : "cannot open the log ";
        return what + path + ": " + failure->why;
    }
    path_ = path;
    return {};
}

std::string AppendLog::append(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    const auto failure = file_.append(text);
    if (!failure)
        return {};
    switch (failure->step) {
    case AppendFailure::Step::Lock:
        return "cannot lock the log " + path_ + ": " + failure->why + "; nothing was written to it";
    case AppendFailure::Step::Measure:
        return "cannot write the log " + path_ + ": " + failure->why + "; nothing was written to it";
    case AppendFailure::Step::Write: break;
    }
    std::string error = "cannot write the log " + path_ + ": " + failure->why;
    if (failure->notCutBack)
        error += ", and the part of the line written could not be cut off: " + *failure->notCutBack;
    return error;
}

} // namespace qvlk::cli
