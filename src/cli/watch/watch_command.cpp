#include "cli/watch/watch_command.h"

#include "cli/command_table.h"
#include "cli/exit_status.h"
#include "cli/files/file_output.h"
#include "cli/files/file_targets.h"
#include "cli/ports/port_open.h"
#include "cli/quote.h"
#include "cli/records/record_identity.h"
#include "cli/records/record_sink.h"
#include "cli/results_output.h"
#include "cli/stop_signal.h"
#include "cli/system_texts.h"
#include "cli/trace.h"
#include "cli/watch/watch_devices.h"
#include "cli/watch/watch_loop.h"
#include "serial/link.h"
#include "serial/settings_exchange.h"

#include <charconv>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace qvlk::cli {
namespace {

using Clock = std::chrono::steady_clock;

// A module powered through its adapter answers within a second or two; asking
// more often than this would only load the line.
constexpr auto kProbeInterval = std::chrono::milliseconds(500);
constexpr std::chrono::seconds kDefaultWait{10};
constexpr int kLongestWait = 3600;
constexpr int kMostResults = 1000000;

std::optional<int> wholeNumber(const std::string& text, int low, int high)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// A signal that ended the run on this port before any word went out: the
// module was left as it was, which is no result of the watch.
bool stoppedBeforeWriting(const PortResult& result)
{
    const int signal = stopRequested();
    return signal != 0 && result.status == 128 + signal && result.written.empty();
}

std::string portList(const std::vector<std::string>& ports)
{
    std::string text;
    for (const std::string& port : ports)
        text += (text.empty() ? "" : ", ") + port;
    return text;
}

std::string summaryText(const WatchSummary& s)
{
    std::string text = "watch: " + std::to_string(s.configured) + " configured, " + std::to_string(s.unchanged) +
                       " unchanged, " + std::to_string(s.failed) + " failed";
    if (!s.failedPorts.empty())
        text += " (" + portList(s.failedPorts) + ")";
    if (!s.stoppedPorts.empty())
        text += "; stopped before writing: " + portList(s.stoppedPorts);
    if (!s.notRecorded.empty())
        text += "; configured, not recorded: " + portList(s.notRecorded);
    return text;
}

std::string recordsText(const SinkState& state)
{
    std::string text = "records: " + std::to_string(state.sent) + " sent to the server";
    if (state.spooled == 0)
        return text;
    text += ", " + std::to_string(state.spooled) + " still spooled in " + state.spoolFile +
            " (a later watch for the same server sends them)";
    if (!state.lastError.empty())
        text += "; " + state.lastError;
    return text;
}

nlohmann::ordered_json summaryJson(const WatchSummary& s, const std::optional<SinkState>& records)
{
    nlohmann::ordered_json j;
    j["configured"] = s.configured;
    j["unchanged"] = s.unchanged;
    j["failed"] = s.failed;
    j["failed_ports"] = s.failedPorts;
    j["stopped_ports"] = s.stoppedPorts;
    j["not_recorded"] = s.notRecorded;
    j["status"] = s.status;
    if (records) {
        j["records_sent"] = records->sent;
        j["records_spooled"] = records->spooled;
        j["spool"] = records->spoolFile;
    }
    return nlohmann::ordered_json{{"summary", j}};
}

void printOutcome(const WatchOutcome& outcome, bool json, std::ostream& out, std::ostream& err)
{
    if (!outcome.record) {
        err << "qvlk: " << outcome.port << ": stopped before anything was written to the module" << std::endl;
        return;
    }
    const PortResult& r = outcome.record->result;
    if (json) {
        out << jsonLine(recordJson(*outcome.record)) << std::endl;
        return;
    }
    for (const std::string& note : r.notes)
        err << "qvlk: " << r.port << ": " << note << '\n';
    out << r.port << ": " << resultName(r) << ": ";
    if (r.status != kOk)
        out << r.error << " (exit status " << r.status << ")";
    else
        out << r.line;
    out << std::endl;
}

struct WatchSettings {
    std::chrono::seconds wait = kDefaultWait;
    std::optional<std::size_t> count;
};

WatchSettings settingsOf(const Args& args)
{
    WatchSettings settings;
    if (args.wait)
        settings.wait = std::chrono::seconds(*wholeNumber(*args.wait, 0, kLongestWait));
    if (args.count)
        settings.count = static_cast<std::size_t>(*wholeNumber(*args.count, 1, kMostResults));
    return settings;
}

// Where each record goes besides standard output: the log, the record server.
struct Keepers {
    AppendLog log;
    std::unique_ptr<RecordSink> sink;
    std::string station;

    std::optional<Failure> open(const Args& args, std::ostream& err)
    {
        if (args.log)
            if (const std::string error = log.open(*args.log); !error.empty())
                return Failure{kFileError, error + "; nothing was sent"};
        station = args.station.value_or(hostStation());
        if (!args.record)
            return std::nullopt;
        std::string warning;
        auto opened = openRecordSink({*args.record, args.spool.value_or("")}, warning);
        if (auto* refusal = std::get_if<std::string>(&opened))
            return Failure{kUsage, *refusal + "; nothing was sent"};
        sink = std::move(std::get<std::unique_ptr<RecordSink>>(opened));
        if (!warning.empty())
            err << "qvlk: " << warning << std::endl;
        return std::nullopt;
    }

    // Keeps the records of the outcomes that came together, with one sync,
    // then prints the outcomes: a module is reported once its record is on
    // the disk. False for each when a keeper did not take them. A module that
    // leaves unrecorded is what the log is there to prevent: its record then
    // goes to standard error whole, to be put in the log by hand.
    std::vector<bool> report(std::vector<WatchOutcome> outcomes, bool json, std::ostream& out, std::ostream& err)
    {
        std::vector<std::string> lines;
        for (WatchOutcome& outcome : outcomes)
            if (outcome.record) {
                outcome.record->id = newRecordId();
                outcome.record->station = station;
                lines.push_back(jsonLine(recordJson(*outcome.record)));
            }
        const std::vector<std::string> errors = lines.empty() ? std::vector<std::string>{} : keep(lines);
        for (const WatchOutcome& outcome : outcomes)
            printOutcome(outcome, json, out, err);
        for (const std::string& error : errors) {
            err << "qvlk: " << error << (failed ? "" : "; the watch stops")
                << (lines.size() == 1 ? "; the record follows\n" : "; the records follow\n");
            for (const std::string& line : lines)
                err << line << '\n';
            err.flush();
            failed = true;
        }
        std::vector<bool> kept;
        kept.reserve(outcomes.size());
        for (const WatchOutcome& outcome : outcomes)
            kept.push_back(!outcome.record || errors.empty());
        return kept;
    }
    bool failed = false;

    // Why a keeper did not keep the lines; empty when all did.
    std::vector<std::string> keep(const std::vector<std::string>& lines)
    {
        std::vector<std::string> errors;
        if (log.isOpen())
            if (std::string error = log.append(lines); !error.empty())
                errors.push_back(std::move(error));
        if (sink)
            if (std::string error = sink->add(lines); !error.empty())
                errors.push_back(std::move(error));
        return errors;
    }
};

// Said once: the folder may come and go many times while the watch runs.
void sayWaiting(const DeviceWatcher& watcher, bool json, std::ostream& err)
{
    for (const std::string& folder : watcher.waitingFor()) {
        if (json)
            err << jsonLine({{"waiting_for_folder", folder}}) << std::endl;
        else
            err << "qvlk: waiting for the folder " << folder << " to appear" << std::endl;
    }
}

// The summary, once the server had a few seconds for what is still on its
// way (the rest waits in the spool), and the watch's status.
int finish(WatchSummary summary, Keepers& keepers, bool json, std::ostream& out)
{
    const auto records = keepers.sink ? std::optional(keepers.sink->finish(std::chrono::seconds(5))) : std::nullopt;
    // A record missing from the log outweighs any module's failure: the log
    // is what the line relies on, and a file that could not be written is 1.
    if (!summary.notRecorded.empty())
        summary.status = kFileError;
    if (json)
        out << jsonLine(summaryJson(summary, records)) << std::endl;
    else
        out << summaryText(summary) << (records ? "; " + recordsText(*records) : "") << std::endl;
    return summary.status;
}

// Each module is given what an import of the profile would give it, with no
// write frame for a module that holds it already.
Job importJob(const Job& given, std::ostream& out, TraceLog* trace)
{
    Job job;
    job.command = findCommand("import", "");
    job.request = given.request;
    job.standardOutput = &out;
    job.trace = trace;
    return job;
}

} // namespace

std::optional<WatchRecord> configureWhenAnswering(const Job& job, const std::string& port, std::chrono::seconds wait,
                                                  const std::stop_token& stop)
{
    const auto deadline = Clock::now() + wait;
    std::mutex mutex;
    std::condition_variable_any stopped;
    WatchRecord record;
    record.adapter = identifyAdapter(port);
    // The import's own first query is the presence probe: until the module
    // answers it, or the port opens, the import is tried again.
    while (true) {
        if (stop.stop_requested())
            return std::nullopt;
        record.result = runOnPort(job, port);
        const PortResult& r = record.result;
        const bool notYet = r.nothingAnswered || r.status == kCannotOpen;
        const auto now = Clock::now();
        if (!notYet || now >= deadline)
            break; // its failure is the import's, as it would have been alone
        std::unique_lock lock(mutex);
        stopped.wait_until(lock, stop, std::min(now + kProbeInterval, deadline), [] { return false; });
    }
    if (stoppedBeforeWriting(record.result))
        return std::nullopt;
    return record;
}

std::optional<std::string> watchUsageProblem(const Args& args)
{
    if (args.ports.empty())
        return "watch needs --port GLOB, e.g. --port " + std::string(systemText("WATCH_PORT_EXAMPLE", kThisSystem));
    if (!args.profile)
        return "watch needs --profile FILE";
    if (args.backup)
        return "option --backup is for write and import; watch keeps the words found before in its --log";
    if (args.log == kStandardStream)
        return "option --log needs a file: the records go to standard output already";
    if (args.count && !wholeNumber(*args.count, 1, kMostResults))
        return "option --count takes a whole number from 1 to " + std::to_string(kMostResults) + ", not " +
               quotedValue(*args.count);
    if (args.spool && !args.record)
        return "option --spool goes with --record: it keeps the records the server has not taken yet";
    if (args.wait && !wholeNumber(*args.wait, 0, kLongestWait))
        return "option --wait takes whole seconds from 0 to " + std::to_string(kLongestWait) + ", not " +
               quotedValue(*args.wait);
    return std::nullopt;
}

int watchCommand(const Args& args, const Job& given, std::ostream& out, std::ostream& err)
{
    const auto refuse = [&](const Failure& failure) {
        return refuseRun(args.json, args.command, failure, false, out, err);
    };
    if (auto failure = fileOnALine(args.log, "--log", args.ports))
        return refuseRun(args.json, args.command, *failure, false, out, err);
    auto opened = openWatcher(args.ports);
    if (auto* message = std::get_if<std::string>(&opened))
        return refuse({kUsage, *message + "; nothing was sent"});
    DeviceWatcher& watcher = *std::get<std::unique_ptr<DeviceWatcher>>(opened);
    Keepers keepers;
    if (auto failure = keepers.open(args, err))
        return refuse(*failure);

    std::unique_ptr<TraceLog> trace;
    if (args.trace)
        trace = std::make_unique<TraceLog>(err);
    const Job job = importJob(given, out, trace.get());
    const WatchSettings settings = settingsOf(args);

    const Configure configure = [&](const std::string& port, const std::stop_token& stop) {
        return configureWhenAnswering(job, port, settings.wait, stop);
    };
    const Report report = [&](const std::vector<WatchOutcome>& outcomes) {
        return keepers.report(outcomes, args.json, out, err);
    };

    markPortsStarted();
    err << "qvlk: watching " << portList(args.ports) << "; Ctrl-C stops" << std::endl;
    sayWaiting(watcher, args.json, err);
    return finish(watchDevices(watcher, stopRequestFd(), configure, report, settings.count), keepers, args.json, out);
}

} // namespace qvlk::cli
