/*
 * Holds the table of command line options and looks them up by long or short name. The table is
 * put together once, at first use: the fixed options, then one for each settings list with the
 * frequency behind the band, then the chip fields' options. Lookups walk it from the front and
 * return pointers into it.
 */
#include "cli/options.h"

#include "cli/chip_fields.h"
#include "cli/module_values.h"

#include <algorithm>

namespace qvlk::cli {
namespace {

using K = OptionKind;

// In the order the usage checks name a misplaced one: --nearest before
// --backup before --profile before --probe (the Text options, which the
// usage checks look at first, are watch's).
const OptionSpec kFixed[] = {
    {"json", 0, K::Flag, kEveryCommand, &Args::json},
    {"trace", 0, K::Flag, kEveryCommand, &Args::trace},
    {"help", 'h', K::Flag, kEveryCommand, &Args::help},
    {"version", 0, K::Flag, kEveryCommand, &Args::version},
    {"port", 'p', K::Device, kEveryCommand},
    {"nearest", 0, K::Flag, kNearestOption, &Args::nearest},
    {"backup", 0, K::File, kBackupOption, nullptr, &Args::backup},
    {"profile", 0, K::File, kProfileOption, nullptr, &Args::profile},
    {"probe", 0, K::Flag, kProbeOption, &Args::probe},
    {"log", 0, K::Text, kRecordSources, nullptr, &Args::log},
    {"count", 0, K::Text, kWatchOptions, nullptr, &Args::count},
    {"wait", 0, K::Text, kWatchOptions, nullptr, &Args::wait},
    {"record", 0, K::Text, kRecordSources, nullptr, &Args::record},
    {"station", 0, K::Text, kRecordSources, nullptr, &Args::station},
    {"spool", 0, K::Text, kWatchOptions, nullptr, &Args::spool},
    {"since", 0, K::Text, kRecordsOptions, nullptr, &Args::since},
    {"until", 0, K::Text, kRecordsOptions, nullptr, &Args::until},
    {"adapter-serial", 0, K::Text, kRecordsOptions, nullptr, &Args::adapterSerial},
    {"failed", 0, K::Flag, kRecordsOptions, &Args::failed},
};

// OptionSpec keeps names as views, so the characters behind the names added here must live as long
// as the table.
std::vector<OptionSpec> allOptions()
{
    std::vector<OptionSpec> out(std::begin(kFixed), std::end(kFixed));
    auto addValue = [&](std::string_view name, OptionGroup group) {
        // A name that is already there gets the new group's bit and no second entry, since
        // findOption stops at the first match. An option of both kinds ends with groups 2 | 4 = 6
        // and is accepted for either group.
        const auto same = std::find_if(out.begin(), out.end(), [&](const OptionSpec& o) { return o.name == name; });
        if (same != out.end())
            same->groups |= group;
        else
            out.push_back({name, 0, K::Value, group});
    };
    for (const OptionTable& field : listFields()) {
        addValue(field.option, kSettingValues);
        // The frequency is a word of its own with no table in listFields, so its option is added
        // by hand.
        if (field.list == OptionList::Band)
            addValue(kFrequencyOption, kSettingValues);
    }
    for (const std::string_view name : chipWriteOptions())
        addValue(name, kChipFieldValues);
    return out;
}

} // namespace

const std::vector<OptionSpec>& optionSpecs()
{
    // Nothing changes the vector after this, so pointers from the find functions stay valid;
    // adding to it later could move its entries.
    static const std::vector<OptionSpec> options = allOptions();
    return options;
}

const OptionSpec* findOption(std::string_view name)
{
    for (const OptionSpec& option : optionSpecs())
        if (option.name == name)
            return &option;
    return nullptr;
}

const OptionSpec* findShortOption(char shortName)
{
    // Zero marks an option without a short name. Without the first test, a search for a zero
    // character would return --json.
    for (const OptionSpec& option : optionSpecs())
        if (option.shortName != 0 && option.shortName == shortName)
            return &option;
    return nullptr;
}

} // namespace qvlk::cli
