#include "cli/command_table.h"

#include "cli/args.h"
#include "cli/chip_commands.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/records_command.h"
#include "cli/watch_command.h"
#include "cli/write_values.h"

#include <vector>

namespace qvlk::cli {
namespace {

std::optional<Failure> prepareExport(const Args& args, Job& job)
{
    job.file = args.operands.front();
    return std::nullopt;
}

std::optional<Failure> takeRequest(const Args& args, const std::optional<std::string>& profile, Job& job)
{
    auto request = requestOf(args, profile);
    if (auto* failure = std::get_if<Failure>(&request))
        return *failure;
    job.request = std::get<Request>(request);
    return std::nullopt;
}

std::optional<Failure> prepareWrite(const Args& args, Job& job) { return takeRequest(args, args.profile, job); }

std::optional<Failure> prepareImport(const Args& args, Job& job)
{
    return takeRequest(args, args.operands.front(), job);
}

std::optional<Failure> prepareChipWrite(const Args& args, Job& job)
{
    auto request = checkChipValues(args.values);
    if (auto* refusal = std::get_if<std::string>(&request))
        return Failure{kUsage, *refusal + "; nothing was sent"};
    job.chipRequest = std::get<ChipRequest>(request);
    return std::nullopt;
}

constexpr unsigned kWriteOptions = kSettingValues | kNearestOption | kBackupOption | kProfileOption;
constexpr unsigned kImportOptions = kSettingValues | kNearestOption | kBackupOption;
constexpr unsigned kWatchCommandOptions =
    kSettingValues | kNearestOption | kProfileOption | kWatchOptions | kRecordSources;

// In the order of the help.
const Command kCommands[] = {
    {"ports", "", "", "list the serial devices of this machine", Operand::None, kProbeOption, "", nullptr, portsCommand,
     true},
    {"read", "", "", "show the module's settings", Operand::None, kEveryCommand, "", nullptr, readCommand},
    {"write", "", "VALUES", "change settings; the others keep what the module holds", Operand::None, kWriteOptions, "",
     prepareWrite, writeCommand},
    {"default", "", "", "restore the module's defaults, then read them back", Operand::None, kEveryCommand, "", nullptr,
     defaultCommand},
    {"export", "", "FILE", "save the module's settings as a profile", Operand::File, kEveryCommand, "", prepareExport,
     exportCommand},
    {"import", "", "FILE", "write the settings of a profile (write --profile FILE)", Operand::Profile, kImportOptions,
     "", prepareImport, writeCommand},
    {"chip", "read", "", "the TZ7K chip's 13 words as named fields", Operand::None, kEveryCommand, "", nullptr,
     chipReadCommand},
    {"chip", "write", "FIELDS", "change fields, write all 13 words, read them back", Operand::None, kChipFieldValues,
     "nothing to write: give fields, e.g. chip write --output-power -6 --ook on", prepareChipWrite, chipWriteCommand},
    {"chip", "status", "", "the chip's status byte and its flags", Operand::None, kEveryCommand, "", nullptr,
     chipStatusCommand},
    {"chip", "restore", "", "restore the chip's defaults", Operand::None, kEveryCommand, "", nullptr,
     chipRestoreCommand},
    {"watch", "", "", "configure, verify and log each module plugged in", Operand::None, kWatchCommandOptions, "",
     prepareWrite, nullptr, false, watchUsageProblem, watchCommand},
    {"records", "", "", "show the watch's records, from its log or the record server", Operand::None,
     kRecordsOptions | kRecordSources, "", nullptr, nullptr, false, recordsUsageProblem, recordsCommand},
};

// What a command takes, its operand counted where asked.
unsigned takes(const Command& command, bool withOperands)
{
    const bool profileOperand = withOperands && command.operand == Operand::Profile;
    return command.options | (profileOperand ? kProfileOption : 0u);
}

} // namespace

std::span<const Command> commands() { return kCommands; }

const Command* findCommand(std::string_view name, std::string_view subcommand)
{
    for (const Command& command : kCommands)
        if (command.name == name && command.subcommand == subcommand)
            return &command;
    return nullptr;
}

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
        name += " " + std::string(command.subcommand);
    return name;
}

const Command* firstCommandTaking(unsigned groups)
{
    for (const Command& command : kCommands)
        if (command.options & groups)
            return &command;
    return nullptr;
}

std::string commandsTaking(unsigned groups, bool withOperands)
{
    std::vector<std::string> names;
    for (const Command& command : kCommands)
        if (takes(command, withOperands) & groups)
            names.push_back(fullName(command));
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

} // namespace qvlk::cli
