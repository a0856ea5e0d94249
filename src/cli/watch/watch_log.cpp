/*
 * Turns a finished record into JSON and appends finished lines to the log. recordJson() takes its
 * result word from resultName() and its time from utcTimeText(). AppendLog leaves the file work to
 * its AppendFile and puts the failures into words; open() must succeed first, since it also sets
 * the path that append() names in its errors.
 */
#include "cli/watch/watch_log.h"

#include "cli/exit_status.h"
#include "cli/records/record_identity.h"

#include <cstdio>

namespace qvlk::cli {

std::string resultName(const PortResult& result)
{
    if (result.status != kOk)
        return "failed";
    return result.unchanged ? "unchanged" : "configured";
}

std::string utcTimeText(std::chrono::system_clock::time_point time)
{
    // The calendar of <chrono>, not gmtime: the same on every system, and no
    // shared state to guard.
    using namespace std::chrono;
    // floor rounds towards the past even before 1970, so the time since midnight is never
    // negative.
    const auto ms = floor<milliseconds>(time);
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    // What is left after whole days: 35100123 ms splits into 09:45:00 and 123 ms.
    const hh_mm_ss clock{ms - day};
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

// The keys keep the order they are added in. A missing identity or word set is written as null,
// but "error" is there only on a failure and "settings" only when there are words after the job.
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
    // All lines become one text for a single append, so they succeed or fail together: "a" and "b"
    // go in as "a\nb\n".
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    const auto failure = file_.append(text);
    if (!failure)
        return {};
    // Failures to lock or to measure come before any writing, so only these two can promise that
    // nothing was written.
    switch (failure->step) {
    case AppendFailure::Step::Lock:
        return "cannot lock the log " + path_ + ": " + failure->why + "; nothing was written to it";
    case AppendFailure::Step::Measure:
        return "cannot write the log " + path_ + ": " + failure->why + "; nothing was written to it";
    case AppendFailure::Step::Write: break;
    }
    std::string error = "cannot write the log " + path_ + ": " + failure->why;
    // Set when cutting the file back failed too, so the user learns that part of a line may
    // remain.
    if (failure->notCutBack)
        error += ", and the part of the line written could not be cut off: " + *failure->notCutBack;
    return error;
}

} // namespace qvlk::cli
