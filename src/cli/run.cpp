#include "cli/run.h"

#include "cli/args.h"
#include "cli/chip_fields.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/file_output.h"
#include "cli/port_list.h"
#include "cli/profile.h"
#include "cli/stop_signal.h"
#include "cli/trace.h"
#include "cli/usage.h"
#include "cli/watch_command.h"
#include "platform/port_name.h"

#include <algorithm>
#include <memory>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace qvlk::cli {
namespace {

using Json = nlohmann::ordered_json;

const std::set<std::string> kCommands = {"ports", "read", "write", "default", "export", "import", "chip", "watch", "help"};
const std::set<std::string> kChipSubcommands = {"read", "write", "status", "restore"};

std::vector<std::string_view> writeOptionNames()
{
    std::vector<std::string_view> names{kFrequencyOption};
    for (const ListField& field : listFields())
        names.push_back(field.option);
    return names;
}

std::vector<std::string_view> valueOptionNames()
{
    std::vector<std::string_view> names = writeOptionNames();
    for (const std::string_view name : chipWriteOptions())
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    return names;
}

bool takesValueOption(bool chip, std::string_view name)
{
    const auto names = chip ? chipWriteOptions() : writeOptionNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

struct Failure {
    int status;
    std::string message;
};

// The checks of the command line that need no port; nothing is sent on any of them.
std::optional<Failure> checkUsage(const Args& args)
{
    if (!kCommands.contains(args.command))
        return Failure{kUsage, args.command.empty() ? "no command given" : "unknown command '" + args.command + "'"};
    const bool fileCommand = args.command == "export" || args.command == "import";
    if (fileCommand && args.operands.size() != 1)
        return Failure{kUsage, args.command + " takes one FILE"};
    const bool chip = args.command == "chip";
    if (chip && (args.operands.size() != 1 || !kChipSubcommands.contains(args.operands.front())))
        return Failure{kUsage, "chip takes one of read, write, status, restore"};
    if (!fileCommand && !chip && !args.operands.empty())
        return Failure{kUsage, "unexpected '" + args.operands.front() + "' after " + args.command};
    const bool chipWrite = chip && args.operands.front() == "write";
    if (auto problem = watchUsageProblem(args))
        return Failure{kUsage, *problem};
    const bool writes = args.command == "write" || args.command == "import" || args.command == "watch";
    for (const auto& [name, _] : args.values)
        if (!((writes || chipWrite) && takesValueOption(chip, name))) {
            const bool forWrite = takesValueOption(false, name);
            return Failure{kUsage, "option --" + name + " is for " + (forWrite ? "write" : "chip write")};
        }
    if (chipWrite && args.values.empty())
        return Failure{kUsage, "nothing to write: give fields, e.g. chip write --output-power -6 --ook on"};
    if (!writes) {
        if (args.nearest || args.backup || args.profile)
            return Failure{kUsage, std::string("option --") +
                                       (args.nearest ? "nearest" : args.backup ? "backup" : "profile") +
                                       " is for write and import"};
    }
    if (args.command == "import" && args.profile)
        return Failure{kUsage, "import takes its profile as FILE; --profile is for write"};
    if (args.probe && args.command != "ports")
        return Failure{kUsage, "option --probe is for ports"};
    return std::nullopt;
}

// The values to write: the profile's, then the options on top; checked.
std::variant<Request, Failure> requestOf(const Args& args)
{
    GivenValues given;
    const std::optional<std::string> profile =
        args.command == "import" ? std::optional(args.operands.front()) : args.profile;
    if (profile) {
        auto text = readFileText(*profile, kProfileLimit);
        if (auto* failure = std::get_if<ReadFailure>(&text))
            return Failure{kFileError, failure->message + "; nothing was sent"};
        auto parsed = parseProfile(std::get<std::string>(text));
        if (auto* refusal = std::get_if<Refusal>(&parsed))
            return Failure{kUsage, *profile + ": " + refusal->message + "; nothing was sent"};
        given = std::get<GivenValues>(parsed);
    }
    for (const auto& [name, text] : args.values) {
        GivenValue value{"--" + name, text, std::nullopt};
        if (name == kFrequencyOption) {
            given.frequency = value;
            continue;
        }
        for (const ListField& field : listFields())
            if (field.option == name)
                given.lists[field.list] = value;
    }
    if (given.empty())
        return Failure{kUsage, "nothing to write: give values (--band 433 --frequency 433.92 ...) or --profile FILE"};
    auto checked = checkValues(given, args.nearest);
    if (auto* refusal = std::get_if<Refusal>(&checked))
        return Failure{kUsage, refusal->message + "; nothing was sent"};
    return std::get<Request>(checked);
}

Json resultJson(const std::string& command, const PortResult& r)
{
    Json j;
    j["port"] = r.port;
    j["command"] = command;
    j["status"] = r.status;
    j["ok"] = r.status == kOk;
    if (r.status != kOk)
        j["error"] = r.error;
    else
        j["done"] = r.done;
    if (!r.notes.empty())
        j["notes"] = r.notes;
    if (r.words) {
        j["settings"] = valuesJson(decodeSettings(*r.words));
        j["words"] = wordsJson(*r.words);
    }
    if (r.before)
        j["before"] = wordsJson(*r.before);
    for (const auto& [key, value] : r.extra.items())
        j[key] = value;
    return j;
}

void printText(const std::string& command, const PortResult& r, bool alone, std::ostream& out, std::ostream& err)
{
    for (const std::string& note : r.notes)
        err << "qvlk: " << r.port << ": " << note << '\n';
    if (r.status != kOk) {
        if (command == "ports")
            out << r.port << ": " << r.error << '\n';
        else
            err << "qvlk: " << r.port << ": " << r.error << '\n';
        return;
    }
    out << r.port << ": " << r.done;
    if (!r.block.empty() && alone) {
        out << '\n' << r.block;
        return;
    }
    if (!r.line.empty()) {
        out << ": " << r.line << '\n';
        return;
    }
    if (r.words && alone && (command == "read" || command == "default")) {
        out << '\n' << valuesBlock(decodeSettings(*r.words), *r.words);
        return;
    }
    if (r.words && command != "export")
        out << ": " << valuesLine(decodeSettings(*r.words)) << " [" << wordsLine(*r.words) << "]";
    out << '\n';
}

// A refusal or usage error of the run as a whole, before or instead of any port.
int refuseRun(const Args& args, const Failure& failure, bool suggestHelp, std::ostream& out, std::ostream& err)
{
    if (args.json) {
        Json j;
        j["command"] = args.command;
        j["status"] = failure.status;
        j["ok"] = false;
        j["error"] = failure.message;
        out << j.dump() << '\n';
        out.flush();
        return failure.status;
    }
    err << "qvlk: " << failure.message << (suggestHelp ? "\nTry 'qvlk --help'.\n" : "\n");
    return failure.status;
}

// Two ports whose files would be one file: each would overwrite the other's.
std::optional<Failure> sameFileTwice(const std::vector<std::string>& ports, const std::optional<std::string>& file,
                                     std::string_view option)
{
    if (!file || ports.size() < 2)
        return std::nullopt;
    if (file->find("{port}") == std::string::npos)
        return Failure{kUsage, "with several ports the file name must contain {port}, e.g. " + *file +
                                   ".{port}; nothing was sent"};
    std::map<std::string, std::string> byFile;
    for (const std::string& port : ports) {
        const std::string name = std::filesystem::path(fileForPort(*file, port)).lexically_normal().string();
        if (const auto [it, fresh] = byFile.emplace(name, port); !fresh)
            return Failure{kUsage, std::string(option) + " " + name + " would be written for both " + it->second +
                                       " and " + port + "; give each port its own file; nothing was sent"};
    }
    return std::nullopt;
}

// What a port that failed on the default port should try.
constexpr const char* kDefaultPortAdvice =
    " (this is the default port, as QVLK_COM1 is not set); give --port DEVICE, or find the module "
    "with 'qvlk ports --probe'";

int runCommand(const Args& args, std::ostream& out, std::ostream& err)
{
    if (auto failure = checkUsage(args))
        return refuseRun(args, *failure, true, out, err);

    Job job;
    job.command = args.command;
    job.probe = args.probe;
    job.backup = args.backup;
    job.standardOutput = &out;
    if (args.command == "export")
        job.file = args.operands.front();
    if (args.command == "chip") {
        job.chipCommand = args.operands.front();
        auto request = checkChipValues(args.values);
        if (auto* refusal = std::get_if<std::string>(&request))
            return refuseRun(args, Failure{kUsage, *refusal + "; nothing was sent"}, false, out, err);
        job.chipRequest = std::get<ChipRequest>(request);
    }
    if (args.command == "write" || args.command == "import" || args.command == "watch") {
        auto request = requestOf(args);
        if (auto* failure = std::get_if<Failure>(&request))
            return refuseRun(args, *failure, false, out, err);
        job.request = std::get<Request>(request);
    }
    if (args.command == "watch")
        return runWatch(args, job.request, out, err, [&](int status, const std::string& message) {
            return refuseRun(args, Failure{status, message}, false, out, err);
        });

    std::vector<std::string> ports;
    std::vector<std::string> targets; // by-id links, for the listing
    const bool defaultPort = args.ports.empty() && args.command != "ports" && portDeviceNameIsDefault(1);
    if (args.command == "ports" && args.ports.empty()) {
        for (const ListedPort& listed : listSerialPorts()) {
            ports.push_back(listed.path);
            targets.push_back(listed.target);
        }
        if (ports.empty()) {
            if (args.json)
                return kOk;
            out << "no serial devices found\n";
            return args.probe ? kNoModule : kOk;
        }
    } else {
        auto expanded = expandPorts(args.ports.empty() ? std::vector{portDeviceName(1)} : args.ports);
        if (auto* message = std::get_if<std::string>(&expanded))
            return refuseRun(args, Failure{kUsage, *message}, false, out, err);
        ports = std::get<std::vector<std::string>>(expanded);
    }
    targets.resize(ports.size());
    for (const auto& [file, option] : {std::pair(job.file, "export to"), std::pair(job.backup, "--backup")})
        if (auto failure = sameFileTwice(ports, file, option))
            return refuseRun(args, *failure, false, out, err);

    // A file written to standard output takes it: the report goes beside it, on stderr.
    const bool outputTaken = job.file == kStandardStream || job.backup == kStandardStream;
    std::ostream& report = outputTaken ? err : out;

    std::unique_ptr<TraceLog> trace;
    if (args.trace)
        trace = std::make_unique<TraceLog>(err);
    job.trace = trace.get();

    std::vector<PortResult> results(ports.size());
    portsStart();
    {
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
    }

    int status = kOk;
    int failed = 0;
    bool anyAnswers = false;
    for (std::size_t i = 0; i < results.size(); ++i) {
        PortResult& r = results[i];
        if (defaultPort && (r.status == kNoModule || r.status == kCannotOpen || r.status == kNotSerial))
            r.error += kDefaultPortAdvice;
        if (!targets[i].empty())
            r.extra["target"] = targets[i];
        const PortFacts facts = args.command == "ports" ? describePort(ports[i]) : PortFacts{};
        for (const auto& [name, value] : factsFields(facts))
            r.extra[name] = value;
        if (args.json)
            report << resultJson(args.command, r).dump() << '\n';
        else {
            if (!targets[i].empty())
                r.port += " -> " + targets[i];
            if (const std::string described = factsText(facts); !described.empty())
                r.port += " (" + described + ")";
            printText(args.command, r, results.size() == 1, report, err);
        }
        anyAnswers = anyAnswers || r.extra.value("answers", false);
        if (r.status != kOk) {
            ++failed;
            if (status == kOk)
                status = r.status;
        }
    }
    report.flush();
    // A stop ends the run with its own status, whatever the ports did before it.
    if (const int signal = stopSignal())
        return 128 + signal;
    if (args.command == "ports")
        return args.probe && !anyAnswers ? kNoModule : kOk;
    if (failed && results.size() > 1 && !args.json)
        err << "qvlk: " << failed << " of " << results.size() << " ports failed\n";
    return status;
}

} // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    auto parsed = parseArgs(views, valueOptionNames());
    if (auto* usage = std::get_if<UsageError>(&parsed)) {
        // The arguments did not parse, but a script that asked for JSON still gets it.
        Args asked;
        asked.json = std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
        return refuseRun(asked, Failure{kUsage, usage->message}, true, out, err);
    }
    const Args& args = std::get<Args>(parsed);
    if (args.help || args.command == "help") {
        out << kUsageText;
        return kOk;
    }
    if (args.version) {
        out << "qvlk " << QVLK_VERSION << '\n';
        return kOk;
    }
    return runCommand(args, out, err);
}

} // namespace qvlk::cli
