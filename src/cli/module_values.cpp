/*
 * Renders decoded settings as text lines and as JSON. One fixed field order drives the JSON
 * object, the single line and the labelled block, and each puts the frequency right after the
 * band, because the frequency word is turned into MHz together with its band. Where a position has
 * no name, or a frequency does not survive being typed in again, the raw code or word is shown, so
 * the setting can still be told from the output.
 */
#include "cli/module_values.h"

#include "cli/report_text.h"
#include "platform/conversions.h"
#include "setup/value_names.h"

namespace qvlk::cli {

// Built at the first call and kept, so the returned reference stays valid. The array refers to the
// option tables and does not copy them.
const std::array<std::reference_wrapper<const OptionTable>, 9>& listFields()
{
    using L = OptionList;
    static const std::array<std::reference_wrapper<const OptionTable>, 9> fields = {
        optionTable(L::Band),     optionTable(L::Capacitance), optionTable(L::Deviation),
        optionTable(L::Power),    optionTable(L::Bandwidth),   optionTable(L::Baud),
        optionTable(L::DataBits), optionTable(L::Parity),      optionTable(L::StopBits)};
    return fields;
}

std::string valueText(OptionList list, int position)
{
    const OptionTable& table = optionTable(list);
    const std::string name = valueName(list, position);
    const std::string code = intToText(table.codeOf(position));
    // An empty name has two causes, told apart by namesItem: the position is an item of the list
    // that has no usable name, or it is no item at all. Both show the code.
    if (name.empty())
        return namesItem(list, position) ? "reserved (code " + code + ")" : "code " + code + " (names no item)";
    // Shown with the first of the signs that may be written in front of it ("+/-90 kHz").
    std::string text = table.prefixes.empty() ? name : std::string(table.prefixes.front()) + name;
    if (!table.unit.empty())
        text.append(" ").append(table.unit);
    return text;
}

// Tests by a round trip: the word is printed as text and that text is entered again. The entry
// must be exact and also land on the same word, or a profile holding the number would not give
// back F.
bool frequencyIsNamed(std::uint16_t F, int band)
{
    const FrequencyEntryResult entry = enterFrequency(frequencyText(F, band, "."), band, ".");
    return entry.exact && entry.F == F;
}

std::string frequencyValueText(std::uint16_t F, int band)
{
    std::string text = frequencyText(F, band, ".") + " MHz";
    if (!frequencyIsNamed(F, band))
        text += " (word " + intToText(F) + ", outside the band's range)";
    return text;
}

namespace {

// Expects a name flagged as a number to begin with one, as std::stoi throws otherwise.
nlohmann::ordered_json nameJson(const std::string& name, bool isNumber)
{
    if (!isNumber)
        return name;
    // A name without a point becomes an integer, so "433" is written as 433 and not as 433.0,
    // while "12.5" becomes a double.
    if (name.find('.') == std::string::npos)
        return std::stoi(name);
    return textToNumber(name, ".");
}

// The inner pair starts with a string, so the library reads the braces as an object, {"code": 12},
// and not as a list.
nlohmann::ordered_json codeJson(int code) { return {{"code", code}}; }

} // namespace

nlohmann::ordered_json valuesJson(const ModuleValues& values)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const OptionTable& field : listFields()) {
        const int position = values.positions.of(field.list);
        const std::string name = valueName(field.list, position);
        out[std::string(field.key)] =
            name.empty() ? codeJson(field.codeOf(position)) : nameJson(name, field.namesAreNumbers);
        // ordered_json keeps the order of insertion, so adding the frequency inside the loop is
        // what places it behind the band.
        if (field.list == OptionList::Band) {
            const int band = values.positions.band;
            out[std::string(kFrequencyKey)] =
                frequencyIsNamed(values.F, band)
                    ? nlohmann::ordered_json(textToNumber(frequencyText(values.F, band, "."), "."))
                    : codeJson(values.F);
        }
    }
    return out;
}

// The order must match kWordNames, which wordsJson pairs with this array by index, and the
// register list that valuesBlock prints behind the words.
std::array<std::uint16_t, 5> wordArray(const SettingsWords& w)
{
    return {w.config, w.frequency, w.deviationPower, w.bandwidth, w.comFormat};
}

nlohmann::ordered_json wordsJson(const SettingsWords& words)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    const auto array = wordArray(words);
    for (std::size_t i = 0; i < array.size(); ++i)
        out[std::string(kWordNames[i].key)] = hexText(array[i], 4);
    return out;
}

std::string wordsLine(const SettingsWords& words) { return hexTexts(wordArray(words), 4); }

std::string valuesLine(const ModuleValues& values)
{
    std::string out;
    for (const OptionTable& field : listFields()) {
        if (!out.empty())
            out += ", ";
        // A position without a name still gets its unit's treatment below: in a list with a unit,
        // the code text stands without a label.
        const std::string value = valueText(field.list, values.positions.of(field.list));
        // Bare numbers say little on one line; the lists without a unit get their label.
        out += field.unit.empty() ? std::string(field.label) + " " + value : value;
        if (field.list == OptionList::Band)
            out += ", " + frequencyValueText(values.F, values.positions.band);
    }
    return out;
}

// The words are printed as passed in and are not derived from the values, so the caller must hand
// over two that belong together.
std::string valuesBlock(const ModuleValues& values, const SettingsWords& words)
{
    std::string out;
    for (const OptionTable& field : listFields()) {
        out += labelledLine(field.label, valueText(field.list, values.positions.of(field.list)));
        if (field.list == OptionList::Band)
            out += labelledLine("frequency", frequencyValueText(values.F, values.positions.band));
    }
    out += labelledLine("words", wordsLine(words) + " (registers 1, 3, 9, 5 and the format word)");
    return out;
}

} // namespace qvlk::cli
