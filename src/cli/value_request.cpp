/*
 * Turns the values given by name or code into a Request of list positions and a frequency word,
 * stopping at the first that does not fit. Lists are checked before the frequency, because the
 * frequency is read within the requested band, or sets the band when none was requested.
 * applyRequest lays a Request over a module's current values, and codeNamingNoItem searches a full
 * set of values for a position without an item.
 */
#include "cli/value_request.h"

#include "cli/quote.h"
#include "platform/conversions.h"
#include "setup/value_names.h"

namespace qvlk::cli {
namespace {

std::string mhz(double value) { return numberToText(value, ".") + " MHz"; }

std::string bandName(int band) { return valueName(OptionList::Band, band) + " MHz band"; }

std::string rangeText(int band)
{
    const BandRow& row = bandRow(band);
    return numberToText(row.low, ".") + " to " + mhz(row.high);
}

std::string stepText(int band) { return numberToText(bandStep(band), ".") + " MHz"; }

// Both ends of the range belong to the band.
bool inRange(double value, int band)
{
    const BandRow& row = bandRow(band);
    return value >= row.low && value <= row.high;
}

// The band a frequency lies in: its entry range holds it, or the range's end
// between two steps is reached by it exactly (929.2725 in the 915 band).
std::optional<int> bandOf(const std::string& text, double value)
{
    // Bands are tried from 0 upwards, and the first that fits is taken.
    for (int band = 0; band < kBandCount; ++band)
        if (inRange(value, band) || enterFrequency(text, band, ".").exact)
            return band;
    return std::nullopt;
}

std::optional<Refusal> checkList(OptionList list, const GivenValue& given, Request& request)
{
    if (given.code) {
        // The code stays 64 bits wide until its range is checked: cast first, 4294967297 would
        // become 1 and could pass as a real code.
        const std::int64_t code = *given.code;
        const OptionTable& table = optionTable(list);
        if (code < 0 || code > table.largestCode())
            return Refusal{given.source + ": code " + intToText(code) + " does not fit its field (0 to " +
                           intToText(table.largestCode()) + ")"};
        // The request holds positions in the list, not codes. A code may fit its field and still
        // name no item, hence the second test.
        const int position = table.positionOf(static_cast<int>(code));
        if (!namesItem(list, position))
            return Refusal{given.source + ": code " + intToText(code) + " names no item; give one of " +
                           allowedNames(list)};
        request.positions[list] = position;
        return std::nullopt;
    }
    const auto position = positionOfName(list, given.text);
    if (!position)
        return Refusal{given.source + ": " + quotedValue(given.text) + " is not one of " + allowedNames(list)};
    request.positions[list] = *position;
    return std::nullopt;
}

std::optional<Refusal> checkFrequency(const GivenValue& given, bool nearest, Request& request)
{
    // A word given directly is checked only against its largest value; the band, its range and
    // --nearest play no part, and no band is added to the request.
    if (given.code) {
        if (*given.code < 0 || *given.code > kLargestFrequencyWord)
            return Refusal{given.source + ": word " + intToText(*given.code) + " does not fit (0 to " +
                           intToText(kLargestFrequencyWord) + ")"};
        request.F = static_cast<std::uint16_t>(*given.code);
        return std::nullopt;
    }
    double value = 0;
    try {
        value = textToNumber(given.text, ".");
    } catch (const ConversionError&) {
        return Refusal{given.source + ": " + quotedValue(given.text) +
                       " is not a frequency in MHz; write it with a decimal point, e.g. 433.92"};
    }
    // The number is written back as text, so the lookups below work from the value read and not
    // from the spelling typed.
    const std::string typed = numberToText(value, ".");

    int band = 0;
    // A band already requested is kept even if the frequency lies in another, which the range
    // check below then refuses. Without one, the band found is requested too, so a frequency given
    // alone can change the module's band.
    if (const auto it = request.positions.find(OptionList::Band); it != request.positions.end()) {
        band = it->second;
    } else if (const auto found = bandOf(typed, value)) {
        band = *found;
        request.positions[OptionList::Band] = band;
    } else {
        std::string ranges;
        for (int b = 0; b < kBandCount; ++b)
            ranges += (b ? "; " : "") + rangeText(b) + " (" + valueName(OptionList::Band, b) + ")";
        return Refusal{given.source + ": " + mhz(value) + " lies in no band: " + ranges};
    }

    const FrequencyEntryResult entry = enterFrequency(typed, band, ".");
    // Tested before the range, so that an exact step at a band's end, such as 929.2725, is
    // accepted although inRange would turn it down.
    if (entry.exact) {
        request.F = entry.F;
        return std::nullopt;
    }
    // Tested before nearest, so --nearest cannot pull a frequency from outside the band to its
    // edge.
    if (!inRange(value, band))
        return Refusal{given.source + ": " + mhz(value) + " is outside the " + bandName(band) + ": " + rangeText(band)};
    if (!nearest)
        return Refusal{given.source + ": " + mhz(value) + " is not a step of the " + bandName(band) + " (" +
                       stepText(band) + "); the nearest step is " + entry.nearest + " MHz (give --nearest to take it)"};
    request.F = entry.F;
    request.notes.push_back(mhz(value) + " taken as its nearest step " + entry.nearest + " MHz");
    return std::nullopt;
}

} // namespace

std::variant<Request, Refusal> checkValues(const GivenValues& given, bool nearest)
{
    Request request;
    for (const auto& [list, value] : given.lists)
        if (auto refusal = checkList(list, value, request))
            return *refusal;
    if (given.frequency)
        if (auto refusal = checkFrequency(*given.frequency, nearest, request))
            return *refusal;
    return request;
}

// Lists missing from the request keep their current position. F is tested for being present, not
// for its value, so a requested word of 0 is applied as well; a band requested alone leaves F's
// word as it was.
ModuleValues applyRequest(const ModuleValues& current, const Request& request)
{
    ModuleValues out = current;
    for (const auto& [list, position] : request.positions)
        out.positions.of(list) = position;
    if (request.F)
        out.F = *request.F;
    return out;
}

// Reports the first such field in the order of listFields. The position is turned back into its
// code for the message.
std::optional<Refusal> codeNamingNoItem(const ModuleValues& wanted)
{
    for (const OptionTable& field : listFields()) {
        const int position = wanted.positions.of(field.list);
        if (!namesItem(field.list, position))
            return Refusal{"the module's " + std::string(field.label) + " holds code " +
                           intToText(field.codeOf(position)) + ", which names no item; give --" +
                           std::string(field.option) + " to set it: " + allowedNames(field.list)};
    }
    return std::nullopt;
}

} // namespace qvlk::cli
