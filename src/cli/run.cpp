#include "cli/run.h"

#include "cli/args.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/files/file_output.h"
#include "cli/files/file_targets.h"
#include "cli/files/port_files.h"
#include "cli/ports/port_list.h"
#include "cli/ports/port_open.h"
#include "cli/results_output.h"
#include "cli/stop_signal.h"
#include "cli/system_texts.h"
#include "cli/trace.h"
#include "cli/usage.h"
#include "cli/usage_check.h"
#include "platform/port_name.h"
#include "platform/port_open_failure.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace qvlk::cli {
namespace {

// The first word that asks for the help text, as --help does.
constexpr std::string_view kHelpCommand = "help";

// The ports a run goes to, and for a listed by-id name the device it leads to
// (empty for the others).
struct Ports {
    std::vector<std::string> paths;
    std::vector<std::string> targets;
};

// The job of every port, from the arguments, checked.
std::variant<Job, Failure> jobOf(const Args& args, const Command& command, std::ostream& out)
{
    Job job;
    job.command = &command;
    job.probe = args.probe;
    job.backup = args.backup;
    job.standardOutput = &out;
    if (command.prepare)
        if (auto failure = command.prepare(args, job))
            return *failure;
    return job;
}

// The --port values, or port 1; a listing without --port takes the machine's devices.
std::variant<Ports, Failure> portsToRun(const Args& args, const Command& command)
{
    Ports ports;
    if (listsPorts(command) && args.ports.empty()) {
        auto listing = readSerialPortList();
        if (const auto* failure = std::get_if<std::string>(&listing))
            return Failure{kListFailed, *failure};
        for (const ListedPort& listed : std::get<std::vector<ListedPort>>(listing)) {
            ports.paths.push_back(listed.path);
            ports.targets.push_back(listed.target);
        }
        return ports;
    }
    auto expanded = expandPorts(args.ports.empty() ? std::vector{portDeviceName(1)} : args.ports);
    if (auto* message = std::get_if<std::string>(&expanded))
        return Failure{kUsage, *message};
    ports.paths = std::get<std::vector<std::string>>(expanded);
    ports.targets.resize(ports.paths.size());
    return ports;
}

// A listing that found nothing.
int noSerialDevices(const Args& args, std::ostream& out)
{
    if (args.json)
        return kOk;
    out << "no serial devices found\n";
    return args.probe ? kNoModule : kOk;
}

// Every port on a thread of its own, side by side.
std::vector<PortResult> runPorts(const Job& job, const std::vector<std::string>& ports)
{
    std::vector<PortResult> results(ports.size());
    markPortsStarted();
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < ports.size(); ++i)
        threads.emplace_back([&, i] {
            // One port's trouble (a file system error, memory) is that port's failure alone.
            try {
                results[i] = runOnPort(job, ports[i]);
            } catch (const std::exception& e) {
                results[i].port = ports[i];
                results[i].status = kFileError;
                results[i].error = std::string("stopped: ") + e.what();
            }
        });
    threads.clear(); // joins them
    return results;
}

// What the report says of a port besides its result: the advice for a
// default port that failed, and in a listing where the port leads and what
// the system knows of it.
void describe(PortResult& r, const std::string& target, const PortFacts& facts, bool defaultPort, bool json)
{
    if (defaultPort && (r.status == kNoModule || r.status == kCannotOpen || r.status == kNotSerial))
        r.error += systemText("DEFAULT_PORT_ADVICE", kThisSystem);
    if (!target.empty())
        r.extra["target"] = target;
    for (const auto& [name, value] : factsFields(facts))
        r.extra[name] = value;
    if (json)
        return;
    if (!target.empty())
        r.port += " -> " + target;
    if (const std::string described = factsText(facts); !described.empty())
        r.port += " (" + described + ")";
}

// Reports every port's result; the run's status back: a stop's, else that of
// the first port that failed (a listing fails only when a probe found nothing).
int reportResults(const Args& args, const Command& command, const Ports& ports, std::vector<PortResult>& results,
                  std::ostream& report, std::ostream& err)
{
    const bool defaultPort = args.ports.empty() && !listsPorts(command) && portDeviceNameIsDefault(1);
    int status = kOk;
    int failed = 0;
    bool anyAnswers = false;
    for (std::size_t i = 0; i < results.size(); ++i) {
        PortResult& r = results[i];
        const PortFacts facts = listsPorts(command) ? describePort(ports.paths[i]) : PortFacts{};
        describe(r, ports.targets[i], facts, defaultPort, args.json);
        if (args.json)
            report << jsonLine(resultJson(args.command, r)) << '\n';
        else
            printResult(r, results.size() == 1, listsPorts(command), report, err);
        anyAnswers = anyAnswers || r.extra.value("answers", false);
        if (r.status != kOk && failed++ == 0)
            status = r.status;
    }
    report.flush();
    if (const int signal = stopRequested())
        return 128 + signal;
    if (listsPorts(command))
        return args.probe && !anyAnswers ? kNoModule : kOk;
    if (failed && results.size() > 1 && !args.json)
        err << "qvlk: " << failed << " of " << results.size() << " ports failed\n";
    return status;
}

int runCommand(const Args& args, std::ostream& out, std::ostream& err)
{
    auto checked = checkUsage(args);
    if (auto* failure = std::get_if<Failure>(&checked))
        return refuseRun(args.json, args.command, *failure, true, out, err);
    const Command& command = *std::get<const Command*>(checked);
    auto prepared = jobOf(args, command, out);
    if (auto* failure = std::get_if<Failure>(&prepared))
        return refuseRun(args.json, args.command, *failure, false, out, err);
    Job& job = std::get<Job>(prepared);
    if (const auto* whole = std::get_if<AsAWhole>(&command.runs))
        return whole->action(args, job, out, err);
    auto selected = portsToRun(args, command);
    if (auto* failure = std::get_if<Failure>(&selected))
        return refuseRun(args.json, args.command, *failure, false, out, err);
    const Ports& ports = std::get<Ports>(selected);
    if (ports.paths.empty())
        return noSerialDevices(args, out);
    if (auto problem = tooManyPorts(ports.paths.size()))
        return refuseRun(args.json, args.command, Failure{kCannotOpen, *problem}, false, out, err);
    for (const auto& [file, option] : {std::pair(job.file, "export to"), std::pair(job.backup, "--backup")}) {
        auto failure = sameFileTwice(ports.paths, file, option);
        if (!failure)
            failure = fileOnALine(file, option, ports.paths);
        if (failure)
            return refuseRun(args.json, args.command, *failure, false, out, err);
    }

    // A file written to standard output takes it: the report goes beside it, on stderr.
    const bool outputTaken = job.file == kStandardStream || job.backup == kStandardStream;
    std::unique_ptr<TraceLog> trace;
    if (args.trace)
        trace = std::make_unique<TraceLog>(err);
    job.trace = trace.get();
    std::vector<PortResult> results = runPorts(job, ports.paths);
    return reportResults(args, command, ports, results, outputTaken ? err : out, err);
}

} // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    auto parsed = parseArgs(views);
    if (auto* usage = std::get_if<UsageError>(&parsed)) {
        // The arguments did not parse, but a script that asked for JSON still gets it.
        const bool json = std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
        return refuseRun(json, "", Failure{kUsage, usage->message}, true, out, err);
    }
    const Args& args = std::get<Args>(parsed);
    if (args.help || args.command == kHelpCommand) {
        out << usageText();
        return kOk;
    }
    if (args.version) {
        out << "qvlk " << QVLK_VERSION << '\n';
        return kOk;
    }
    return runCommand(args, out, err);
}

} // namespace qvlk::cli
