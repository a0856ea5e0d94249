/*
 * Reads a watch's records back from a log file or the record server, filters them and prints each
 * as a line of JSON or of text. recordsUsageProblem has to pass first, because recordsOf
 * dereferences args.record once args.log is empty. recordsCommand brings the time bounds to UTC
 * text, recordsOf loads and filters from the one source, and records go to out while notes go to
 * err.
 */
#include "cli/records/records_command.h"

#include "cli/exit_status.h"
#include "cli/module_values.h"
#include "cli/quote.h"
#include "cli/records/record_sink.h"
#include "cli/results_output.h"
#include "cli/watch/watch_log.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <regex>

namespace qvlk::cli {
namespace {

// Days from 1970-01-01 to the date (the proleptic Gregorian calendar).
long long daysFromCivil(int y, unsigned m, unsigned d)
{
    // The year is counted from March, so that a leap day is its last day: 1970-01-01 becomes month
    // 10, counted from 0, of year 1969. There era is 4, yoe 369, doy 306 and doe 135080, and 4 *
    // 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is moved down by 399 first: January of
    // year 0 is year -1 here and belongs to era -1.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool validDate(int y, int m, int d)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month is checked before it indexes kDays. February gets its 29th in 2000 and 2028, not
    // in 2100.
    return m >= 1 && m <= 12 && d >= 1 && d <= kDays[m - 1] + (m == 2 && leap);
}

// A group that did not match counts as 0, which makes a missing time of day 00:00:00.
int number(const std::ssub_match& part)
{
    int value = 0;
    if (part.matched)
        std::from_chars(&*part.first, &*part.first + part.length(), value);
    return value;
}

// The five words of a record's object, when it has them.
std::optional<SettingsWords> wordsOf(const nlohmann::ordered_json& words)
{
    if (!words.is_object())
        return std::nullopt;
    std::array<std::uint16_t, 5> values{};
    for (std::size_t i = 0; i < kWordNames.size(); ++i) {
        const auto it = words.find(std::string(kWordNames[i].key));
        if (it == words.end() || !it->is_string())
            return std::nullopt;
        const std::string text = it->get<std::string>();
        // Hexadecimal to the last character: "9852" passes, while "0x98" stops at the x and
        // "12345" overflows 16 bits, so both are refused.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), values[i], 16);
        if (ec != std::errc{} || end != text.data() + text.size())
            return std::nullopt;
    }
    // Filled by position, so kWordNames has to keep the order of these fields.
    return SettingsWords{values[0], values[1], values[2], values[3], values[4]};
}

std::string text(const nlohmann::ordered_json& record, const char* key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string("?");
}

// One line a record, as the watch printed it, with when and where.
std::string recordLine(const nlohmann::ordered_json& r)
{
    std::string line = text(r, "time") + " " + text(r, "station") + " " + text(r, "port") + ": " + text(r, "result");
    // A record without "ok" is printed as failed, and a missing status as null.
    if (!r.value("ok", false))
        return line + ": " + text(r, "error") + " (exit status " + r.value("status", nlohmann::ordered_json()).dump() +
               ")";
    if (const auto words = wordsOf(r.value("after", nlohmann::ordered_json())))
        line += ": " + valuesLine(decodeSettings(*words)) + " [" + wordsLine(*words) + "]";
    return line;
}

// A server's jsonb keeps no key order: the words and values go back into the log's.
void inLogOrder(nlohmann::ordered_json& record)
{
    const auto reorder = [&](const char* key, const nlohmann::ordered_json& model) {
        auto it = record.find(key);
        if (it == record.end() || !it->is_object())
            return;
        nlohmann::ordered_json ordered = nlohmann::ordered_json::object();
        for (const auto& [name, _] : model.items())
            if (it->contains(name))
                ordered[name] = (*it)[name];
        // Keys the model does not know follow the known ones in the order they had, so nothing is
        // dropped.
        for (const auto& [name, value] : it->items())
            if (!ordered.contains(name))
                ordered[name] = value;
        *it = std::move(ordered);
    };
    // The zero words lend their key order alone; their values are not copied.
    const nlohmann::ordered_json words = wordsJson(SettingsWords{});
    reorder("before", words);
    reorder("after", words);
    reorder("settings", valuesJson(decodeSettings(SettingsWords{})));
}

struct Read {
    std::vector<nlohmann::ordered_json> records;
    std::vector<std::string> notes;
};

// Gives the matching records sorted by their time text, equal times staying in file order. A
// record without a time sorts as "?", which comes after the digits and so puts it last.
std::variant<Read, std::string> logRecords(const std::string& path, const RecordFilter& filter)
{
    std::ifstream in{std::filesystem::u8path(path)};
    if (!in)
        return "cannot read the log " + quotedValue(path);
    Read read;
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        nlohmann::ordered_json record;
        try {
            record = nlohmann::ordered_json::parse(line);
        } catch (const nlohmann::json::exception&) {
        }
        // A line that failed to parse left record null, so this one test covers broken JSON, an
        // empty line and valid JSON such as 42.
        if (!record.is_object()) {
            read.notes.push_back("line " + std::to_string(number) + " of " + path + " is no record; skipped");
            continue;
        }
        if (recordMatches(record, filter))
            read.records.push_back(std::move(record));
    }
    // The lines of several watches are in the order they were written; a record's time is when its module finished.
    std::stable_sort(read.records.begin(), read.records.end(),
                     [](const auto& a, const auto& b) { return text(a, "time") < text(b, "time"); });
    return read;
}

std::variant<Read, std::string> recordsOf(const Args& args, const RecordFilter& filter)
{
    if (args.log)
        return logRecords(*args.log, filter);
    auto rows = serverRecords(*args.record, filter);
    if (auto* error = std::get_if<std::string>(&rows))
        return *error;
    Read read;
    // Rows pass the same filter as log lines, whatever the server already left out, and stay in
    // the order they came.
    for (auto& row : std::get<std::vector<nlohmann::ordered_json>>(rows))
        if (recordMatches(row, filter)) {
            inLogOrder(row);
            read.records.push_back(std::move(row));
        }
    return read;
}

} // namespace

std::optional<std::string> utcTimeOf(const std::string& given, bool dateMeansItsEnd)
{
    // The time of day, its seconds and the zone may each be absent, and a date alone may carry a
    // zone: 2026-12-25+01:00 starts at 2026-12-24 23:00 UTC.
    static const std::regex form(R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?)?)"
                                 R"((Z|[+-]\d{2}(?::?\d{2})?)?$)");
    std::smatch m;
    if (!std::regex_match(given, m, form))
        return std::nullopt;
    const int y = number(m[1]), mo = number(m[2]), d = number(m[3]);
    const int h = number(m[4]), mi = number(m[5]), s = number(m[6]);
    if (!validDate(y, mo, d) || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    std::string fraction = m[7].matched ? m[7].str() : "";
    // Cut or padded to milliseconds: "25" becomes 250, "123456" becomes 123 and no fraction 000.
    fraction.resize(3, '0');
    int offsetMinutes = 0;
    if (const std::string zone = m[8].str(); !zone.empty() && zone != "Z") {
        // Dropping the colon leaves +01:30 and +0130 both as 0130, and +01 as 01 with no minutes.
        const std::string digits = std::regex_replace(zone.substr(1), std::regex(":"), "");
        const int oh = std::stoi(digits.substr(0, 2)), om = digits.size() > 2 ? std::stoi(digits.substr(2)) : 0;
        if (oh > 23 || om > 59)
            return std::nullopt;
        offsetMinutes = (zone[0] == '-' ? -1 : 1) * (oh * 60 + om);
    }
    const bool dateAlone = !m[4].matched;
    // Local time runs ahead of UTC by the offset, hence the subtraction: 14:30+01:00 is 13:30 UTC.
    long long seconds = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600LL +
                        mi * 60LL + s - offsetMinutes * 60LL;
    if (dateAlone && dateMeansItsEnd)
        seconds += 86400;
    const auto time = std::chrono::system_clock::time_point(std::chrono::seconds(seconds)) +
                      std::chrono::milliseconds(std::stoi(fraction));
    return utcTimeText(std::chrono::time_point_cast<std::chrono::system_clock::duration>(time));
}

std::optional<std::string> recordsUsageProblem(const Args& args)
{
    if (args.log.has_value() == args.record.has_value())
        return "records reads one source: give --log FILE or --record URL";
    for (const auto& [option, value] : {std::pair("--since", args.since), std::pair("--until", args.until)})
        if (value && !utcTimeOf(*value, false))
            return "option " + std::string(option) + " takes an ISO 8601 date or time such as 2026-12-25 or " +
                   "2026-12-25T14:30:00+01:00, not " + quotedValue(*value);
    if (args.ports.size() > 1)
        return "records takes one --port, the port as recorded";
    return std::nullopt;
}

int recordsCommand(const Args& args, const Job&, std::ostream& out, std::ostream& err)
{
    RecordFilter filter;
    if (args.since)
        filter.since = utcTimeOf(*args.since, false);
    if (args.until)
        filter.until = utcTimeOf(*args.until, true);
    if (!args.ports.empty())
        filter.port = args.ports.front();
    filter.adapterSerial = args.adapterSerial;
    filter.station = args.station;
    filter.failedOnly = args.failed;
    auto read = recordsOf(args, filter);
    if (auto* error = std::get_if<std::string>(&read))
        return refuseRun(args.json, args.command, Failure{kFileError, *error}, false, out, err);
    const Read& found = std::get<Read>(read);
    for (const std::string& note : found.notes)
        err << "qvlk: " << note << '\n';
    for (const auto& record : found.records)
        out << (args.json ? jsonLine(record) : recordLine(record)) << '\n';
    // Finding nothing is no failure: the status stays kOk, and the message keeps off out, where a
    // script may read JSON.
    if (found.records.empty())
        err << "qvlk: no record matches\n";
    out.flush();
    return kOk;
}

} // namespace qvlk::cli
