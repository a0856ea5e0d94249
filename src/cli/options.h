#pragma once
// The options qvlk takes: each one's name, what it stands for, and the group
// of commands that take it. The command table names the groups a command
// takes; the parser, the usage checks and the help read them from here.

#include "cli/args.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvlk::cli {

// The options a command takes besides those every command takes.
enum OptionGroup : unsigned {
    kEveryCommand = 0,
    kProbeOption = 1u << 0,
    kSettingValues = 1u << 1, // the lists' options and --frequency
    kChipFieldValues = 1u << 2,
    kNearestOption = 1u << 3,
    kBackupOption = 1u << 4,
    kProfileOption = 1u << 5,
    kWatchOptions = 1u << 6,   // --count, --wait, --spool
    kRecordsOptions = 1u << 7, // --since, --until, --adapter-serial, --failed
    kRecordSources = 1u << 8,  // --log, --record, --station: watch and records
};

enum class OptionKind {
    Flag,   // --json: no value
    Device, // --port DEVICE, repeatable
    File,   // --backup FILE
    Text,   // --count N: kept as given, for the command to check
    Value,  // --band 433: a setting's or a chip field's value, kept in Args::values
};

struct OptionSpec {
    std::string_view name; // after "--"
    char shortName;        // after "-", or 0
    OptionKind kind;
    unsigned groups;                                    // OptionGroups; kEveryCommand for those of every command
    bool Args::*flag = nullptr;                         // a Flag's
    std::optional<std::string> Args::*stored = nullptr; // a File's or a Text's
};

// Every option, the value options of the settings and chip fields included:
// the fixed ones first, then those of the lists' tables.
const std::vector<OptionSpec>& optionSpecs();
// The option of that name (after "--") or short name, or nullptr.
const OptionSpec* findOption(std::string_view name);
const OptionSpec* findShortOption(char shortName);

} // namespace qvlk::cli
