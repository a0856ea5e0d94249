/*
 * Turns typed text into a list position and a position back into its name, working from the option
 * tables. positionOfName gathers a list's table into a NamedValues and hands it to matchName,
 * which strips the text through bareName and tries the rows in order. Nothing is kept between
 * calls.
 */
#include "setup/value_names.h"

#include "platform/conversions.h"

namespace qvlk {
namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The text without a unit (any case) and without a prefix.
std::string bareName(const NamedValues& values, std::string_view text)
{
    std::string t = lowerCase(trimmed(text));
    for (const std::string_view unit : values.units) {
        const std::string u = lowerCase(unit);
        // Only a text longer than the unit loses it, and at most one unit is cut: "-6 dBm" is "-6
        // dbm" here, becomes "-6 " and is trimmed to "-6" below.
        if (t.size() > u.size() && t.ends_with(u)) {
            t.resize(t.size() - u.size());
            break;
        }
    }
    std::string_view rest = trimmed(t);
    // Prefixes are compared as written with text already in lower case, so one holding a capital
    // would never match.
    for (const std::string_view prefix : values.prefixes)
        if (rest.starts_with(prefix)) {
            rest.remove_prefix(prefix.size());
            break;
        }
    return std::string(rest);
}

NamedValues namedValues(OptionList list)
{
    const OptionTable& table = optionTable(list);
    NamedValues values;
    for (const OptionRow& row : table.rows) {
        values.items.push_back(row.item);
        values.names.push_back(row.name);
    }
    // An empty unit must stay out: every text ends with it, so bareName would stop there and never
    // try the other spellings.
    if (!table.unit.empty())
        values.units.push_back(table.unit);
    values.units.insert(values.units.end(), table.unitSpellings.begin(), table.unitSpellings.end());
    values.prefixes.assign(table.prefixes.begin(), table.prefixes.end());
    values.numbers = table.namesAreNumbers;
    return values;
}

} // namespace

std::optional<int> matchName(const NamedValues& values, std::string_view text)
{
    const std::string bare = bareName(values, text);
    // Exactly: a text that only the nearest double makes a name is none.
    const std::optional<ExactDecimal> value = values.numbers ? exactDecimal(bare, ".") : std::nullopt;
    for (std::size_t i = 0; i < values.names.size(); ++i) {
        const std::string_view name = values.names[i];
        // Skipping comes before the item text is compared, so a reserved row cannot be chosen by
        // that either.
        if (name.empty())
            continue;
        if (text == values.items[i] || bare == name)
            return static_cast<int>(i);
        // "12.50" differs from "12.5" as text and is matched here.
        if (value && exactDecimal(name, ".") == *value)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

std::string valueName(OptionList list, int position)
{
    // Keeps a position such as -1 from becoming a huge index in the cast below.
    if (!namesItem(list, position))
        return {};
    return std::string(optionTable(list).rows[static_cast<std::size_t>(position)].name);
}

std::optional<int> positionOfName(OptionList list, std::string_view text) { return matchName(namedValues(list), text); }

std::string namesText(const std::vector<std::string_view>& names, std::string_view unit)
{
    std::string out;
    for (const std::string_view name : names) {
        if (name.empty())
            continue;
        // Tests the output, not the index, so an empty first name leaves no leading comma.
        if (!out.empty())
            out += ", ";
        out += name;
    }
    if (!unit.empty())
        out += " (" + std::string(unit) + ")";
    return out;
}

std::string allowedNames(OptionList list)
{
    const OptionTable& table = optionTable(list);
    std::vector<std::string_view> names;
    for (const OptionRow& row : table.rows)
        names.push_back(row.name);
    return namesText(names, table.unit);
}

} // namespace qvlk
