/*
 * Turns the tables of list values into words for people and for the shell. filledText walks a
 * template once and takes each placeholder's text from systemText or from the list tables, where
 * valuesDescription may shorten a long numeric list to its ends. completionValueCases shares the
 * tables but writes every name out, since a completion has to offer each one.
 */
#include "cli/value_lists.h"

#include "cli/chip_fields.h"
#include "cli/module_values.h"
#include "platform/conversions.h"

#include <cctype>
#include <cmath>
#include <regex>
#include <stdexcept>

namespace qvlk::cli {
namespace {

// Fewer values than this are always named each one.
constexpr std::size_t kShortestRange = 8;

// The last separator stands only before the final name, so one name comes out bare and an empty
// list gives empty text.
std::string joined(const std::vector<std::string>& names, std::string_view between, std::string_view last)
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += i + 1 == names.size() ? last : between;
        out += names[i];
    }
    return out;
}

// The step between the values when they go in even steps, else 0.
long double evenStep(const std::vector<std::string>& names)
{
    // Needs at least two names, as the first gap is the measure for the others; the caller's
    // minimum length sees to that. Gaps are compared with a small tolerance because decimal steps
    // such as 0.1 have no exact binary form.
    std::vector<long double> values;
    values.reserve(names.size());
    for (const std::string& name : names)
        values.push_back(textToNumber(name, "."));
    const long double step = values[1] - values[0];
    for (std::size_t i = 1; i < values.size(); ++i)
        if (std::fabs(values[i] - values[i - 1] - step) > 1e-9L)
            return 0;
    return step;
}

// Rows without a name are left out, so an index into the result is not a position in the table.
std::vector<std::string> moduleNames(const OptionTable& table)
{
    std::vector<std::string> names;
    for (const OptionRow& row : table.rows)
        if (!row.name.empty())
            names.emplace_back(row.name);
    return names;
}

// The list ends at the first position that names no item, so items after a gap would not be seen.
std::vector<std::string> chipNames(ChipList list)
{
    std::vector<std::string> names;
    for (int position = 0; namesChipItem(list, position); ++position)
        names.push_back(chipValueName(list, position));
    return names;
}

std::string roff(std::string text)
{
    // The search resumes two characters on, past the backslash and the minus just written; one
    // character on, it would find the same minus again and never end.
    for (std::size_t at = text.find('-'); at != std::string::npos; at = text.find('-', at + 2))
        text.replace(at, 1, "\\-");
    return text;
}

// The description of the values of the list option named ("power").
std::string listDescription(const std::string& option)
{
    for (const OptionTable& field : listFields())
        if (field.option == option)
            return valuesDescription(moduleNames(field), field.namesAreNumbers);
    throw std::invalid_argument("@" + option + "@ names no list option");
}

std::string caseLine(const std::string& pattern, const std::string& values)
{
    return "        " + pattern + ") echo \"" + values + "\" ;;\n";
}

} // namespace

std::string valuesDescription(const std::vector<std::string>& names, bool numbers)
{
    if (numbers && names.size() >= kShortestRange) {
        const long double step = evenStep(names);
        if (step > 0)
            return names.front() + " to " + names.back() + " in steps of " + numberToText(step, ".");
        if (step < 0)
            return names[0] + ", " + names[1] + ", ... " + names.back();
    }
    // Uneven lists come here too: 1, 2, 4 and so on has a first gap of 1 and a second of 2, so
    // evenStep gives 0 and both branches above are passed over.
    return joined(names, ", ", " or ");
}

std::string filledText(std::string_view text, TextKind kind, System system)
{
    static const std::regex placeholder("@([a-z][a-z-]*|[A-Z][A-Z_]*)@");
    // The match iterators point into this copy, so it has to outlive the loop.
    const std::string source(text);
    std::string out;
    auto copied = source.cbegin();
    for (auto it = std::sregex_iterator(source.begin(), source.end(), placeholder); it != std::sregex_iterator();
         ++it) {
        // The first letter's case decides the source, as the pattern allows no mixing of cases.
        // Text filled in is not scanned again, so a piece cannot hold placeholders of its own.
        const std::string name = (*it)[1].str();
        const std::string filled = std::isupper(static_cast<unsigned char>(name[0]))
                                       ? std::string(systemText(name, system))
                                       : listDescription(name);
        out.append(copied, (*it)[0].first);
        // Only the filled text is escaped; the template around it must already be written for its
        // kind.
        out += kind == TextKind::Roff ? roff(filled) : filled;
        copied = (*it)[0].second;
    }
    out.append(copied, source.cend());
    return out;
}

std::string completionValueCases()
{
    std::string out;
    for (const ChipListField& field : chipListFields())
        if (!field.option.empty())
            out +=
                caseLine("\"chip write --" + std::string(field.option) + "\"", joined(chipNames(field.list), " ", " "));
    std::vector<std::string> flags;
    for (const ChipFlagField& flag : chipFlagFields())
        if (flag.writable)
            flags.push_back("\"chip write --" + std::string(flag.name) + "\"");
    std::string pattern;
    // The flags share one case, broken by a shell line continuation before every fourth: with six
    // flags, four stand on the first line and two on the second.
    for (std::size_t i = 0; i < flags.size(); ++i)
        pattern += (i == 0 ? "" : i % 4 == 0 ? " | \\\n            " : " | ") + flags[i];
    out += caseLine(pattern, "on off");
    // These patterns start with a wildcard and would also match "chip write --band". The shell
    // takes the first case that matches, so they must come after the chip's exact ones.
    for (const OptionTable& field : listFields())
        out += caseLine("*\" --" + std::string(field.option) + "\"", joined(moduleNames(field), " ", " "));
    return out;
}

} // namespace qvlk::cli
