/*
 * Matches the parsed arguments with a row of the command table, or says why they do not fit. The
 * words and operands pick the row first, since the options can only be judged against the groups
 * that row takes. The helpers give back plain text, which checkUsage turns into a Failure of
 * status kUsage.
 */
#include "cli/usage_check.h"

#include "cli/options.h"
#include "cli/quote.h"

#include <algorithm>
#include <initializer_list>

namespace qvlk::cli {
namespace {

std::string subcommandsOf(std::string_view name)
{
    std::string out;
    for (const Command& command : commands())
        if (command.name == name)
            out += (out.empty() ? "" : ", ") + std::string(command.subcommand);
    return out;
}

// The command the words name, with the operands it takes.
std::variant<const Command*, std::string> namedCommand(const Args& args)
{
    if (args.command.empty())
        return std::string("no command given");
    const std::vector<std::string>& operands = args.operands;
    // Here the one operand is the subcommand's word, so a missing, unknown or surplus word gets
    // the same message. This branch returns before the operand rules below, which therefore do not
    // apply to rows with subcommands.
    if (hasSubcommands(args.command)) {
        const Command* command = operands.size() == 1 ? findCommand(args.command, operands.front()) : nullptr;
        if (!command)
            return args.command + " takes one of " + subcommandsOf(args.command);
        return command;
    }
    const Command* command = findCommand(args.command, "");
    if (!command)
        return "unknown command " + quotedValue(args.command);
    if (command->operand != Operand::None && operands.size() != 1)
        return args.command + " takes one FILE";
    if (command->operand == Operand::None && !operands.empty())
        return "unexpected " + quotedValue(operands.front()) + " after " + args.command;
    return command;
}

// An option is stored either as a flag member or as an optional member of Args. A value given as
// empty text still counts as given, and an option with neither pointer never does; the module's
// values are looked up in args.values instead.
bool given(const OptionSpec& option, const Args& args)
{
    if (option.flag)
        return args.*option.flag;
    return option.stored && (args.*option.stored).has_value();
}

// An option of the kinds given that the command does not take.
std::optional<std::string> misplaced(const Command& command, const Args& args, std::initializer_list<OptionKind> kinds)
{
    for (const OptionSpec& option : optionSpecs()) {
        if (std::find(kinds.begin(), kinds.end(), option.kind) == kinds.end())
            continue;
        // One group in common is enough: an option of groups A and B passes for a command that
        // takes only B. The loop follows the option table, so with several misplaced options the
        // first in the table is named, not the first typed.
        if (option.groups == kEveryCommand || (command.options & option.groups) || !given(option, args))
            continue;
        // A command whose operand is the profile gets a message of its own, because the user has
        // the right file and only gave it the wrong way.
        if (command.operand == Operand::Profile && (option.groups & kProfileOption))
            return std::string(command.name) + " takes its profile as FILE; --profile is for " +
                   commandsTaking(kProfileOption, false);
        return "option --" + std::string(option.name) + " is for " + commandsTaking(option.groups, true);
    }
    return std::nullopt;
}

// A value, flag or file option of another command. The options a command
// checks itself (watch's) are looked at before its own check; the values
// come before the flags and files.
std::optional<std::string> optionProblem(const Command& command, const Args& args)
{
    if (auto problem = misplaced(command, args, {OptionKind::Text}))
        return problem;
    if (command.check)
        if (auto problem = command.check(args))
            return problem;
    // These are keyed by option name. A value option must belong to at least one command, as the
    // result of firstCommandTaking is dereferenced for the message.
    for (const auto& [name, _] : args.values) {
        const OptionSpec* option = findOption(name);
        if (option && !(command.options & option->groups))
            return "option --" + name + " is for " + fullName(*firstCommandTaking(option->groups));
    }
    return misplaced(command, args, {OptionKind::Flag, OptionKind::File});
}

} // namespace

std::variant<const Command*, Failure> checkUsage(const Args& args)
{
    auto named = namedCommand(args);
    if (auto* problem = std::get_if<std::string>(&named))
        return Failure{kUsage, *problem};
    // The text alternative has returned above, so this get cannot throw.
    const Command* command = std::get<const Command*>(named);
    if (auto problem = optionProblem(*command, args))
        return Failure{kUsage, *problem};
    return command;
}

} // namespace qvlk::cli
