/*
 * Runs a watch: opens the device watcher and the log, then hands watchDevices one callback that
 * configures a port and one that prints and logs an outcome. Configuring probes the port until a
 * module answers or the wait runs out, then runs the import on it. watchUsageProblem has to accept
 * the arguments first, because watchCommand takes their numbers as already checked. A watcher or
 * log that cannot be opened ends the command before any port is probed.
 */
#include "cli/watch_command.h"

#include "cli/command_table.h"
#include "cli/exit_status.h"
#include "cli/file_output.h"
#include "cli/port_open.h"
#include "cli/quote.h"
#include "cli/results_output.h"
#include "cli/stop_signal.h"
#include "cli/trace.h"
#include "cli/watch_loop.h"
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

// Takes the text only if all of it is a decimal number from low to high, both included: "12" gives
// 12, while "", "12s", "+5" and a number too large for an int give none.
std::optional<int> wholeNumber(const std::string& text, int low, int high)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// One presence probe on a line of its own; a stop during it counts as no answer.
bool answers(const Job& job, const std::string& port)
{
    OpenedPort opened = openPort(port, job.trace, job.open);
    if (!opened.device)
        return false;
    // This link serves the probe alone: runOnPort is later given the port's name, not this device.
    StoppableDelay delay;
    SerialLink link(delay);
    link.adopt(std::move(opened.device));
    try {
        return probeModule(link) != 0;
    } catch (const Stopped&) {
        return false;
    }
}

// A signal that ended the run on this port before any word went out: the
// module was left as it was, which is no result of the watch.
bool stoppedBeforeWriting(const PortResult& result)
{
    // A run ended by a signal has the status 128 plus its number, so SIGINT, 2, gives 130. Once
    // even one word is in written, the result counts and is reported, since the module may have
    // changed.
    const int signal = stopSignal();
    return signal != 0 && result.status == 128 + signal && result.written.empty();
}

std::string portList(const std::vector<std::string>& ports)
{
    std::string text;
    for (const std::string& port : ports)
        text += (text.empty() ? "" : ", ") + port;
    return text;
}

// The port lists appear only when they are not empty: 3 configured, 1 unchanged and 1 failed on
// /dev/ttyUSB2 give "watch: 3 configured, 1 unchanged, 1 failed (/dev/ttyUSB2)".
std::string summaryText(const WatchSummary& s)
{
    std::string text = "watch: " + std::to_string(s.configured) + " configured, " + std::to_string(s.unchanged) +
                       " unchanged, " + std::to_string(s.failed) + " failed";
    if (!s.failedPorts.empty())
        text += " (" + portList(s.failedPorts) + ")";
    if (!s.stoppedPorts.empty())
        text += "; stopped before writing: " + portList(s.stoppedPorts);
    return text;
}

// ordered_json keeps the keys in the order they are set here, where plain json would sort them by
// name.
nlohmann::ordered_json summaryJson(const WatchSummary& s)
{
    nlohmann::ordered_json j;
    j["configured"] = s.configured;
    j["unchanged"] = s.unchanged;
    j["failed"] = s.failed;
    j["failed_ports"] = s.failedPorts;
    j["stopped_ports"] = s.stoppedPorts;
    j["status"] = s.status;
    return nlohmann::ordered_json{{"summary", j}};
}

void printOutcome(const WatchOutcome& outcome, bool json, std::ostream& out, std::ostream& err)
{
    // This goes to err in JSON mode too, so that out carries nothing but JSON lines there.
    if (!outcome.record) {
        err << "qvlk: " << outcome.port << ": stopped before anything was written to the module" << std::endl;
        return;
    }
    const PortResult& r = outcome.record->result;
    if (json) {
        // One object on one line, flushed at once, so that a program reading the output gets each
        // result as it comes. The notes are printed separately in text mode only.
        out << recordJson(*outcome.record).dump() << std::endl;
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

// The limits here must stay the same as in watchUsageProblem: a number accepted there but refused
// here would dereference an empty optional.
WatchSettings settingsOf(const Args& args)
{
    WatchSettings settings;
    if (args.wait)
        settings.wait = std::chrono::seconds(*wholeNumber(*args.wait, 0, kLongestWait));
    if (args.count)
        settings.count = static_cast<std::size_t>(*wholeNumber(*args.count, 1, kMostResults));
    return settings;
}

} // namespace

// Probes at least once unless a stop came first. With a wait of 0 the deadline has passed by the
// end of the first unanswered probe, and the import runs straight away. None means a stop came
// before anything was written.
std::optional<WatchRecord> configureWhenAnswering(const Job& job, const std::string& port, std::chrono::seconds wait,
                                                  const std::stop_token& stop)
{
    const auto deadline = Clock::now() + wait;
    std::mutex mutex;
    std::condition_variable_any stopped;
    while (!stop.stop_requested() && !answers(job, port)) {
        const auto now = Clock::now();
        if (now >= deadline)
            break; // the import gives the failure, as it would have alone
        std::unique_lock lock(mutex);
        // The predicate is always false, so only the time or a stop request ends this sleep. With
        // 200 ms left it sleeps 200 ms rather than 500, and one last probe follows before the
        // deadline check breaks the loop.
        stopped.wait_until(lock, stop, std::min(now + kProbeInterval, deadline), [] { return false; });
    }
    // A stop may have come during the last probe or sleep, so it is checked once more before the
    // import starts.
    if (stop.stop_requested())
        return std::nullopt;
    WatchRecord record;
    record.adapter = identifyAdapter(port);
    record.result = runOnPort(job, port);
    if (stoppedBeforeWriting(record.result))
        return std::nullopt;
    return record;
}

// The first problem found is the one returned; none means the arguments are accepted.
std::optional<std::string> watchUsageProblem(const Args& args)
{
    if (args.ports.empty())
#ifdef _WIN32
        return "watch needs --port GLOB, e.g. --port 'COM*'";
#else
        return "watch needs --port GLOB, e.g. --port '/dev/serial/by-id/*'";
#endif
    if (!args.profile)
        return "watch needs --profile FILE";
    if (args.backup)
        return "option --backup is for write and import; watch keeps the words found before in its --log";
    // Without --log the optional is empty and equals no name, so this check passes.
    if (args.log == kStandardStream)
        return "option --log needs a file: the records go to standard output already";
    if (args.count && !wholeNumber(*args.count, 1, kMostResults))
        return "option --count takes a whole number from 1 to " + std::to_string(kMostResults) + ", not " +
               quotedValue(*args.count);
    if (args.wait && !wholeNumber(*args.wait, 0, kLongestWait))
        return "option --wait takes whole seconds from 0 to " + std::to_string(kLongestWait) + ", not " +
               quotedValue(*args.wait);
    return std::nullopt;
}

int watchCommand(const Args& args, const Job& given, std::ostream& out, std::ostream& err)
{
    const auto refuse = [&](int status, const std::string& message) {
        return refuseRun(args.json, args.command, Failure{status, message}, false, out, err);
    };
    auto opened = DeviceWatcher::open(args.ports);
    if (auto* message = std::get_if<std::string>(&opened))
        return refuse(kUsage, *message + "; nothing was sent");
    DeviceWatcher& watcher = *std::get<std::unique_ptr<DeviceWatcher>>(opened);
    AppendLog log;
    if (args.log)
        if (const std::string error = log.open(*args.log); !error.empty())
            return refuse(kFileError, error + "; nothing was sent");

    // Only the request is taken over from the given job. The command is always import, whatever
    // the given job names.
    Job job;
    job.command = findCommand("import", "");
    job.request = given.request;
    job.skipUnchanged = true;
    job.standardOutput = &out;
    std::unique_ptr<TraceLog> trace;
    if (args.trace)
        trace = std::make_unique<TraceLog>(err);
    job.trace = trace.get();
    const WatchSettings settings = settingsOf(args);

    // Needs no lock: report runs on the loop's thread, and the value is read here only after
    // watchDevices has returned.
    bool logFailed = false;
    // The configuring threads use job, settings and the trace by reference. These locals live long
    // enough because watchDevices returns only once the configurations under way have ended.
    const Configure configure = [&](const std::string& port, const std::stop_token& stop) {
        return configureWhenAnswering(job, port, settings.wait, stop);
    };
    const Report report = [&](const WatchOutcome& outcome) {
        printOutcome(outcome, args.json, out, err);
        // With no record, or no log open, there is nothing to keep, so the outcome does not stop
        // the watch.
        if (!outcome.record || !log.isOpen())
            return true;
        if (const std::string error = log.append(recordJson(*outcome.record).dump()); !error.empty()) {
            // A module that leaves unrecorded is what the log is there to prevent.
            err << "qvlk: " << error << "; the watch stops" << std::endl;
            logFailed = true;
        }
        // logFailed is never cleared: after one failed append, later outcomes with a record are
        // refused as well, even when their own line was written.
        return !logFailed;
    };

    portsStart();
    err << "qvlk: watching " << portList(args.ports) << "; Ctrl-C stops" << std::endl;
    const WatchSummary summary = watchDevices(watcher, stopAskedFd(), configure, report, settings.count);
    out << (args.json ? summaryJson(summary).dump() : summaryText(summary)) << std::endl;
    // The status of a failed port comes first; a lost record changes the exit status only of a run
    // that was otherwise good.
    if (logFailed && summary.status == kOk)
        return kFileError;
    return summary.status;
}

} // namespace qvlk::cli
