/*
 * Holds the static table of command rows and the lookups over it. A row pairs the words that name
 * a command with its option mask, an optional usage check, an optional prepare step and the action
 * it runs. The prepare functions turn parsed arguments into parts of the Job and return a Failure
 * instead when a value is refused, so a refusal comes before anything is sent. Lookups scan the
 * rows in table order, so moving a row changes which one is found first and how lists of names
 * read.
 */
#include "cli/command_table.h"

#include "cli/args.h"
#include "cli/chip_commands.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/records/records_command.h"
#include "cli/watch/watch_command.h"
#include "cli/write_values.h"

#include <vector>

namespace qvlk::cli {
namespace {

// Relies on the operand having been parsed already: front() on an empty list is undefined.
std::optional<Failure> prepareExport(const Args& args, Job& job)
{
    job.file = args.operands.front();
    return std::nullopt;
}

// The profile is a parameter of its own because write takes it from --profile and import from its
// FILE. job.request is set only once the whole request is accepted.
std::optional<Failure> takeRequest(const Args& args, const std::optional<std::string>& profile, Job& job)
{
    auto request = requestOf(args, profile);
    if (auto* failure = std::get_if<Failure>(&request))
        return *failure;
    job.request = std::get<Request>(request);
    return std::nullopt;
}

// The watch row uses this too, so a change here reaches both commands.
std::optional<Failure> prepareWrite(const Args& args, Job& job) { return takeRequest(args, args.profile, job); }

// args.profile is not looked at here; the FILE operand takes its place and must be present.
std::optional<Failure> prepareImport(const Args& args, Job& job)
{
    return takeRequest(args, args.operands.front(), job);
}

// checkChipValues gives its refusal as plain text, which becomes a usage failure (status 2) here.
std::optional<Failure> prepareChipWrite(const Args& args, Job& job)
{
    auto request = checkChipValues(args.values);
    if (auto* refusal = std::get_if<std::string>(&request))
        return Failure{kUsage, *refusal + "; nothing was sent"};
    job.chipRequest = std::get<ChipRequest>(request);
    return std::nullopt;
}

// chip write needs a field before it can check anything else.
std::optional<std::string> nothingToWrite(const Args& args)
{
    if (args.values.empty())
        return "nothing to write: give fields, e.g. chip write --output-power -6 --ook on";
    return std::nullopt;
}

// The groups are bits of one mask. Import leaves out kProfileOption because its FILE is the
// profile; takes() adds that bit back when operands are to count.
constexpr unsigned kWriteOptions = kSettingValues | kNearestOption | kBackupOption | kProfileOption;
constexpr unsigned kImportOptions = kSettingValues | kNearestOption | kBackupOption;
constexpr unsigned kWatchCommandOptions =
    kSettingValues | kNearestOption | kProfileOption | kWatchOptions | kRecordSources;

// In the order of the help.
const Command kCommands[] = {
    {.name = "ports",
     .help = "list the serial devices of this machine",
     .options = kProbeOption,
     .runs = AsAListing{portsCommand}},
    {.name = "read", .help = "show the module's settings", .runs = OnEachPort{readCommand}},
    {.name = "write",
     .synopsis = "VALUES",
     .help = "change settings; the others keep what the module holds",
     .options = kWriteOptions,
     .prepare = prepareWrite,
     .runs = OnEachPort{writeCommand}},
    {.name = "default",
     .help = "restore the module's defaults, then read them back",
     .runs = OnEachPort{defaultCommand}},
    {.name = "export",
     .synopsis = "FILE",
     .help = "save the module's settings as a profile",
     .operand = Operand::File,
     .prepare = prepareExport,
     .runs = OnEachPort{exportCommand}},
    {.name = "import",
     .synopsis = "FILE",
     .help = "write the settings of a profile (write --profile FILE)",
     .operand = Operand::Profile,
     .options = kImportOptions,
     .prepare = prepareImport,
     .runs = OnEachPort{writeCommand}},
    {.name = "chip",
     .subcommand = "read",
     .help = "the TZ7K chip's 13 words as named fields",
     .runs = OnEachPort{chipReadCommand}},
    {.name = "chip",
     .subcommand = "write",
     .synopsis = "FIELDS",
     .help = "change fields, write all 13 words, read them back",
     .options = kChipFieldValues,
     .check = nothingToWrite,
     .prepare = prepareChipWrite,
     .runs = OnEachPort{chipWriteCommand}},
    {.name = "chip",
     .subcommand = "status",
     .help = "the chip's status byte and its flags",
     .runs = OnEachPort{chipStatusCommand}},
    {.name = "chip",
     .subcommand = "restore",
     .help = "restore the chip's defaults",
     .runs = OnEachPort{chipRestoreCommand}},
    {.name = "watch",
     .help = "configure, verify and log each module plugged in",
     .options = kWatchCommandOptions,
     .check = watchUsageProblem,
     .prepare = prepareWrite,
     .runs = AsAWhole{watchCommand}},
    {.name = "records",
     .help = "show the watch's records, from its log or the record server",
     .options = kRecordsOptions | kRecordSources,
     .check = recordsUsageProblem,
     .runs = AsAWhole{recordsCommand}},
};

// What a command takes, its operand counted where asked.
unsigned takes(const Command& command, bool withOperands)
{
    // For import with withOperands set, the result is kImportOptions | kProfileOption; without it,
    // kImportOptions alone.
    const bool profileOperand = withOperands && command.operand == Operand::Profile;
    return command.options | (profileOperand ? kProfileOption : 0u);
}

} // namespace

// The span views the static table, so pointers to its rows stay valid for the whole run.
std::span<const Command> commands() { return kCommands; }

// runOnPort calls the result without testing it, so a job whose command runs as a whole must not
// get there.
PortAction portAction(const Command& command)
{
    if (const auto* each = std::get_if<OnEachPort>(&command.runs))
        return each->action;
    if (const auto* listing = std::get_if<AsAListing>(&command.runs))
        return listing->action;
    return nullptr;
}

bool listsPorts(const Command& command) { return std::holds_alternative<AsAListing>(command.runs); }

// Both words must match exactly: "chip" with an empty subcommand finds nothing, and neither does
// "read" with a second word.
const Command* findCommand(std::string_view name, std::string_view subcommand)
{
    for (const Command& command : kCommands)
        if (command.name == name && command.subcommand == subcommand)
            return &command;
    return nullptr;
}

// Tells a first word that still needs a second, such as "chip", from one that is unknown, since
// findCommand gives null for both.
bool hasSubcommands(std::string_view name)
{
    for (const Command& command : kCommands)
        if (command.name == name && !command.subcommand.empty())
            return true;
    return false;
}

std::string fullName(const Command& command)
{
    std::string name(command.name);
    if (!command.subcommand.empty())
        name.append(" ").append(command.subcommand);
    return name;
}

// Tests the row's own mask, not takes(), so import's FILE does not count as --profile here.
const Command* firstCommandTaking(unsigned groups)
{
    for (const Command& command : kCommands)
        if (command.options & groups)
            return &command;
    return nullptr;
}

// One shared bit is enough, and a row that matches several groups is still named once. The result
// is empty when no row matches.
std::string commandsTaking(unsigned groups, bool withOperands)
{
    std::vector<std::string> names;
    for (const Command& command : kCommands)
        if (takes(command, withOperands) & groups)
            names.push_back(fullName(command));
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The last name is joined with " and ", the ones between with a comma: three names give
        // "write, import and watch", two give "write and import", and one stands alone.
        if (i > 0)
            out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

} // namespace qvlk::cli
