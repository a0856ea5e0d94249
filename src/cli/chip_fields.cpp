/*
 * Connects the names and values of the command line to the chip's fields, and turns decoded fields
 * into text and JSON. Two tables drive it, one for lists and one for flags: their rows supply the
 * option names, the JSON keys or labels, and the member each value is stored in. For a write,
 * checkChipValues first turns option texts into a ChipRequest without touching the chip's fields,
 * and applyChipRequest later lays that request over the decoded ones. Value names are cut from the
 * panel's item texts, so the texts stay the single source.
 */
#include "cli/chip_fields.h"

#include "chip/register_names.h"
#include "cli/quote.h"
#include "cli/report_text.h"
#include "platform/conversions.h"
#include "setup/param_model.h"
#include "setup/value_names.h"

#include <cctype>

namespace qvlk::cli {
namespace {

using Json = nlohmann::ordered_json;

// Load position 8 becomes "12.5 pF" and low-voltage code 12 becomes "code 12 (names no item)".
// "none" gets no unit, since it is not a quantity.
std::string textOf(const ChipListField& field, int position)
{
    const std::string name = chipValueName(field.list, position);
    if (name.empty())
        return "code " + intToText(position) + " (names no item)";
    return name == "none" ? name : name + " " + std::string(field.unit);
}

Json jsonOf(ChipList list, int position)
{
    const std::string name = chipValueName(list, position);
    // An unlisted code becomes an object, {"code": 12}, so a reader of the JSON cannot mistake it
    // for a voltage.
    if (name.empty())
        return {{"code", position}};
    // Whole values are stored as integers, so "16.0" gives 16 while "12.5" stays a fraction. A
    // name that is not a number, such as "none", stays a string.
    if (const auto value = tryTextToNumber(name, "."))
        return *value == static_cast<int>(*value) ? Json(static_cast<int>(*value)) : Json(*value);
    return name;
}

// Label and text of every field, in the panel's order.
std::vector<std::pair<std::string, std::string>> shown(const ChipFields& f)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const ChipListField& field : chipListFields())
        out.emplace_back(std::string(field.label), textOf(field, f.*field.member));
    // The band is passed along with the frequency word, because the word alone does not fix the
    // frequency.
    out.emplace_back("frequency", frequencyText(f.frequencyWord, f.band, ".") + " MHz");
    out.emplace_back("bit rate", bitRateText(f.rateDivider, ".") + " bit/s");
    out.emplace_back("wake-up R", intToText(f.wakeR));
    out.emplace_back("wake-up M", intToText(f.wakeM));
    std::vector<std::string_view> on;
    for (const ChipFlagField& flag : chipFlagFields())
        if (f.*flag.member)
            on.push_back(flag.name);
    out.emplace_back("flags on", flagsOn(on));
    return out;
}

// What a list field's value is matched against, by list. Built once: the
// matching keeps views of the names, which live here as long as the program.
const NamedValues& namedValues(const ChipListField& field)
{
    // Declared before the table that refers to it and filled while that table is built. It must
    // not change afterwards, or the views would point at strings that have moved or gone.
    static std::array<std::vector<std::string>, 7> names;
    static const std::array<NamedValues, 7> all = [] {
        std::array<NamedValues, 7> out;
        for (const ChipListField& f : chipListFields()) {
            const auto i = static_cast<std::size_t>(f.list);
            // The views are taken only after this loop has finished: a push_back can move the
            // strings already stored, and views taken earlier would dangle.
            for (int p = 0; namesChipItem(f.list, p); ++p)
                names[i].push_back(chipValueName(f.list, p));
            out[i].items.assign(chipListItems(f.list).begin(), chipListItems(f.list).end());
            out[i].names.assign(names[i].begin(), names[i].end());
            out[i].units = {f.unit};
        }
        return out;
    }();
    return all[static_cast<std::size_t>(field.list)];
}

std::string refusal(const std::string& option, const std::string& text, const std::string& why)
{
    return "--" + option + ": " + quotedValue(text) + " " + why;
}

std::optional<bool> flagValue(std::string_view text)
{
    // The spellings below must stay in lower case, since the text is lowered first. Any other
    // text, an empty one included, gives nothing, which the caller reports as a refusal.
    const std::string t = lowerCase(text);
    if (t == "on" || t == "1" || t == "true" || t == "yes")
        return true;
    if (t == "off" || t == "0" || t == "false" || t == "no")
        return false;
    return std::nullopt;
}

} // namespace

const std::array<ChipListField, 7>& chipListFields()
{
    // An empty option marks a list that is shown but cannot be set, as with debounce, whose word a
    // write sends back as read. The row order is also the order of the text and JSON output.
    static const std::array<ChipListField, 7> fields = {{
        {ChipList::Band, "band", "band_MHz", "band", "MHz", &ChipFields::band},
        {ChipList::ClockOutput, "clock-output", "clock_output_MHz", "clock output", "MHz", &ChipFields::clockOutput},
        {ChipList::LoadCapacitance, "load", "load_capacitance_pF", "load", "pF", &ChipFields::loadCapacitance},
        {ChipList::Deviation, "deviation", "deviation_kHz", "deviation", "kHz", &ChipFields::deviation},
        {ChipList::OutputPower, "output-power", "output_power_dBm", "output power", "dBm", &ChipFields::outputPower},
        {ChipList::LowVoltage, "low-voltage", "low_voltage_V", "low voltage", "V", &ChipFields::lowVoltage},
        {ChipList::Debounce, "", "debounce_ms", "debounce", "ms", &ChipFields::debounce},
    }};
    return fields;
}

std::string chipListLabel(ChipList list)
{
    for (const ChipListField& field : chipListFields())
        if (field.list == list)
            return std::string(field.label);
    return {};
}

const std::array<ChipFlagField, 13>& chipFlagFields()
{
    static const std::array<ChipFlagField, 13> flags = [] {
        // The size is fixed: ms, the eight power flags, ook, dwc, ebs and p4 make 13, so adding a
        // flag means raising the size as well. p4 is marked not writable because its word,
        // PUSH_BTN, is never rebuilt.
        std::array<ChipFlagField, 13> table{};
        std::size_t n = 0;
        table[n++] = {"ms", &ChipFields::ms, true};
        for (std::size_t i = 0; i < kPowerManagementFlags.size(); ++i)
            table[n++] = {kPowerManagementNames[i], kPowerManagementFlags[i], true};
        table[n++] = {"ook", &ChipFields::ook, true};
        table[n++] = {"dwc", &ChipFields::dwc, true};
        table[n++] = {"ebs", &ChipFields::ebs, true};
        table[n++] = {"p4", &ChipFields::p4, false};
        return table;
    }();
    return flags;
}

std::vector<std::string_view> chipWriteOptions()
{
    // Gathers the settable names, six lists and twelve flags. The views stay valid because the
    // tables behind them live as long as the program.
    std::vector<std::string_view> out;
    for (const ChipListField& field : chipListFields())
        if (!field.option.empty())
            out.push_back(field.option);
    for (const ChipFlagField& flag : chipFlagFields())
        if (flag.writable)
            out.push_back(flag.name);
    return out;
}

std::string chipValueName(ChipList list, int position)
{
    // Empty text means that the position names no item, which differs from "none", the name of an
    // item that carries no number.
    if (!namesChipItem(list, position))
        return {};
    // The number the item's text carries: "负载电容12.5pF" is 12.5.
    const std::string& item = chipListItems(list)[static_cast<std::size_t>(position)];
    for (std::size_t i = 0; i < item.size(); ++i) {
        // The cast is needed because the items are UTF-8: bytes above 127 can be negative as char,
        // and isdigit is undefined for such values.
        const bool digit = std::isdigit(static_cast<unsigned char>(item[i]));
        const bool sign =
            item[i] == '-' && i + 1 < item.size() && std::isdigit(static_cast<unsigned char>(item[i + 1]));
        if (!digit && !sign)
            continue;
        // Takes the first number and stops at the first byte that is neither a digit nor a dot, so
        // "-12dBm" gives "-12" and "2.2V低压检测" gives "2.2". A minus sign counts only directly
        // before a digit.
        std::size_t end = i + 1;
        while (end < item.size() && (std::isdigit(static_cast<unsigned char>(item[end])) || item[end] == '.'))
            ++end;
        return item.substr(i, end - i);
    }
    return "none";
}

Json chipFieldsJson(const ChipFields& f)
{
    Json out = Json::object();
    for (const ChipListField& field : chipListFields())
        out[std::string(field.key)] = jsonOf(field.list, f.*field.member);
    for (const ChipFlagField& flag : chipFlagFields())
        out[std::string(flag.name)] = f.*flag.member;
    // The numbers are parsed back from the display texts, so the JSON carries the same rounded
    // values that the text output shows.
    out["frequency_MHz"] = textToNumber(frequencyText(f.frequencyWord, f.band, "."), ".");
    out["bit_rate_bps"] = textToNumber(bitRateText(f.rateDivider, "."), ".");
    out["wake_r"] = f.wakeR;
    out["wake_m"] = f.wakeM;
    return out;
}

Json chipWordsJson(const ChipImage& image)
{
    Json out = Json::object();
    // The image takes its length from kChipCommands, so the same index is valid in both.
    for (std::size_t i = 0; i < image.size(); ++i)
        out[std::string(kChipCommands[i])] = hexText(image[i], 4);
    return out;
}

std::string chipFieldsBlock(const ChipFields& fields, const ChipImage& image)
{
    std::string out;
    for (const auto& [label, value] : shown(fields))
        out += labelledLine(label, value);
    out += labelledLine("words", hexTexts(image, 4) + " (registers 0 to 12)");
    return out;
}

std::string chipFieldsLine(const ChipFields& fields, const ChipImage& image)
{
    // Uses the same label and value pairs as the block, joined with commas on one line, so a field
    // added to shown appears in both forms.
    std::string out;
    for (const auto& [label, value] : shown(fields)) {
        if (!out.empty())
            out += ", ";
        out += label;
        out += ' ';
        out += value;
    }
    return out + " [" + hexTexts(image, 4) + "]";
}

std::variant<ChipRequest, std::string> checkChipValues(const std::vector<std::pair<std::string, std::string>>& values)
{
    ChipRequest request;
    for (const auto& [name, text] : values) {
        // Stays false when neither table has a settable field of this name; debounce and p4
        // therefore end in the same refusal as an unknown option.
        bool known = false;
        for (const ChipListField& field : chipListFields()) {
            if (field.option.empty() || field.option != name)
                continue;
            known = true;
            const NamedValues& values = namedValues(field);
            const auto position = matchName(values, text);
            if (!position)
                return refusal(name, text, "is not one of " + namesText(values.names, field.unit));
            // A repeated list option overwrites its earlier position. Repeated flags are all kept
            // in order and applied one after another, so there too the last one wins.
            request.lists[field.list] = *position;
        }
        for (const ChipFlagField& flag : chipFlagFields()) {
            if (!flag.writable || flag.name != name)
                continue;
            known = true;
            const auto on = flagValue(text);
            if (!on)
                return refusal(name, text, "is not on or off");
            request.flags.emplace_back(flag.member, *on);
        }
        if (!known)
            return "option --" + name + " is not a field chip write changes";
    }
    return request;
}

void applyChipRequest(ChipFields& fields, const ChipRequest& request)
{
    // Only the fields named in the request change, so this must run after the chip's image has
    // been decoded into fields and before the words are rebuilt from them.
    for (const auto& [list, position] : request.lists)
        for (const ChipListField& field : chipListFields())
            if (field.list == list)
                fields.*field.member = position;
    for (const auto& [member, on] : request.flags)
        fields.*member = on;
}

} // namespace qvlk::cli
