#include "setup/value_names.h"

#include "platform/conversions.h"

#include <cctype>

namespace qvlk {
namespace {

struct NameTable {
    std::string_view unit;
    std::vector<std::string> names; // by position; empty: reserved
};

const NameTable& table(OptionList list)
{
    // In the order of kOptionListsInFocusOrder.
    static const std::array<NameTable, 9> tables = {{
        {"pF", {"8.5", "9", "9.5", "10", "10.5", "11", "11.5", "12", "12.5", "13", "13.5", "14", "14.5", "15",
                "15.5", "16"}},
        {"MHz", {"315", "433", "868", "915"}},
        {"kHz", {"15", "30", "45", "60", "75", "90", "105", "120", "135", "150", "165", "180", "195", "210",
                 "225", "240"}},
        {"dBm", {"0", "-3", "-6", "-9", "-12", "-15", "-18", "-21"}},
        {"kHz", {"400", "340", "270", "200", "134", "67"}},
        {"bit/s", {"300", "600", "1200", "2400", "4800", "9600", "19200"}},
        {"", {"5", "6", "7", "8", "", "", "", "9"}},
        {"", {"none", "", "odd", "even"}},
        {"", {"1", "2"}},
    }};
    std::size_t i = 0;
    while (i + 1 < kOptionListsInFocusOrder.size() && kOptionListsInFocusOrder[i] != list)
        ++i;
    return tables[i];
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The text without its unit (any case, "bps" also taken for bit/s) and without
// the "+/-" or "±" a deviation is written with.
std::string bareName(OptionList list, std::string_view text)
{
    std::string t = lower(trimmed(text));
    std::vector<std::string> units;
    if (!valueUnit(list).empty())
        units.push_back(lower(valueUnit(list)));
    if (list == OptionList::Baud)
        units.push_back("bps");
    for (const std::string& unit : units)
        if (t.size() > unit.size() && t.ends_with(unit)) {
            t.resize(t.size() - unit.size());
            break;
        }
    std::string_view rest = trimmed(t);
    if (list == OptionList::Deviation) {
        if (rest.starts_with("+/-"))
            rest.remove_prefix(3);
        else if (rest.starts_with("\xC2\xB1"))
            rest.remove_prefix(2);
    }
    return std::string(rest);
}

std::optional<double> number(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    try {
        return textToNumber(text, ".");
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

} // namespace

std::string_view valueUnit(OptionList list) { return table(list).unit; }

bool namesAreNumbers(OptionList list) { return list != OptionList::Parity; }

std::string valueName(OptionList list, int position)
{
    if (!namesItem(list, position))
        return {};
    return table(list).names[static_cast<std::size_t>(position)];
}

std::optional<int> positionOfName(OptionList list, std::string_view text)
{
    const auto& names = table(list).names;
    const auto& items = startupItems(list);
    const std::string bare = bareName(list, text);
    const std::optional<double> value = namesAreNumbers(list) ? number(bare) : std::nullopt;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty())
            continue;
        if (text == items[i] || bare == names[i])
            return static_cast<int>(i);
        if (value && number(names[i]) == *value)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

std::string allowedNames(OptionList list)
{
    std::string out;
    for (const std::string& name : table(list).names) {
        if (name.empty())
            continue;
        if (!out.empty())
            out += ", ";
        out += name;
    }
    if (!valueUnit(list).empty())
        out += " (" + std::string(valueUnit(list)) + ")";
    return out;
}

int codeOfPosition(OptionList list, int position)
{
    return list == OptionList::Bandwidth ? position + 1 : position;
}

int positionOfCode(OptionList list, int code)
{
    return list == OptionList::Bandwidth ? code - 1 : code;
}

int largestCode(OptionList list)
{
    switch (list) {
    case OptionList::Band: return 3;
    case OptionList::Bandwidth: return 7;
    default: return 15;
    }
}

} // namespace qvlk
