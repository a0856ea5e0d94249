/*
 * Turns frequencies into 12-bit steps within a band and back, and packs list positions plus that
 * step into settings words and back. A typed frequency goes from enterFrequency through
 * frequencyToWord, which clamps it, to quantise, and returns as text through wordToFrequency.
 * compose and decodeSettings are the two directions for the words; both take field places and
 * codes from the tables behind optionTable. Run firstUnselected before compose, which does not
 * check its positions.
 */
#include "setup/param_model.h"

#include "platform/conversions.h"
#include "setup/extended_precision.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace qvlk {

namespace {

constexpr BandRow kBandTable[kBandCount] = {
    {1, 31, 310.24, 319.75},
    {1, 43, 430.24, 439.75},
    {2, 43, 860.48, 879.51},
    {3, 30, 900.72, 929.27},
};
constexpr int kDefaultBand = 1;
constexpr long double kStepsPerUnit = 4000.0L;

#if LDBL_MANT_DIG == 64
constexpr long double kWordRange = 4096.0L;

// Half to even without relying on the floating-point environment, which a
// library loaded into the process could have changed.
long double roundHalfToEven(long double q)
{
    // Working from the floor treats negatives alike: 2.5 gives 2, 3.5 gives 4, and -2.5 has the
    // odd floor -3, so it gives -2.
    const long double below = std::floor(q);
    const long double fraction = q - below; // exact: a fraction part always fits
    if (fraction > 0.5L)
        return below + 1;
    if (fraction < 0.5L)
        return below;
    return std::fmod(below, 2.0L) == 0 ? below : below + 1;
}
#endif

std::uint16_t word(int value) { return static_cast<std::uint16_t>(value); }

// The position a list's field of a settings word carries.
int positionInWord(OptionList list, std::uint16_t w)
{
    const OptionTable& table = optionTable(list);
    return table.positionOf((w >> table.low) & table.largestCode());
}

} // namespace

const std::vector<std::string>& startupItems(OptionList list)
{
    // Built on the first call and kept to the end of the program, so returned references stay
    // valid. Slots are indexed by enum value, which must stay below the size of
    // kOptionListsInFocusOrder.
    static const auto items = [] {
        std::array<std::vector<std::string>, kOptionListsInFocusOrder.size()> all;
        for (OptionList l : kOptionListsInFocusOrder)
            for (const OptionRow& row : optionTable(l).rows)
                all[static_cast<std::size_t>(l)].emplace_back(row.item);
        return all;
    }();
    return items[static_cast<std::size_t>(list)];
}

int startupPosition(OptionList list) { return optionTable(list).startupPosition; }

bool namesItem(OptionList list, int position)
{
    return position >= 0 && static_cast<std::size_t>(position) < optionTable(list).rows.size();
}

const BandRow& bandRow(int bandPosition)
{
    if (bandPosition < 0 || bandPosition >= kBandCount)
        return kBandTable[kDefaultBand];
    return kBandTable[bandPosition];
}

std::uint16_t quantise(double mhz, const BandRow& band)
{
    // Nothing the entry rules pass in is non-finite; a stray one maps to 0
    // rather than into an undefined conversion.
    if (!std::isfinite(mhz))
        return 0;
#if LDBL_MANT_DIG == 64
    // The cast comes before the division so that no step is done in double. For 433.92 in the
    // second row: 43.392 - 43 = 0.392, times 4000 is 1568.
    const long double q = (static_cast<long double>(mhz) / (10 * band.m) - band.b) * kStepsPerUnit;
    long double reduced = std::fmod(roundHalfToEven(q), kWordRange);
    // fmod keeps the sign of q, so a frequency under 10 * m * b leaves a negative rest, and
    // casting that to unsigned would be undefined. One addition brings it into range: -1 becomes
    // 4095.
    if (reduced < 0)
        reduced += kWordRange;
    return static_cast<std::uint16_t>(reduced);
#else
    // This long double would round the steps at other places than a 64-bit
    // significand does, and a frequency on a midpoint between two steps could
    // then get the other word.
    return quantiseIn64BitSignificand(mhz, static_cast<std::uint32_t>(10 * band.m), static_cast<std::uint32_t>(band.b));
#endif
}

FrequencyEntry frequencyToWord(double mhz, int bandPosition)
{
    const BandRow& band = bandRow(bandPosition);
    // Both comparisons are false for NaN, which therefore reaches quantise and becomes word 0; an
    // infinity is clamped to a band end. In the second row the ends 430.24 and 439.75 give words
    // 96 and 3900.
    double clamped = mhz;
    if (clamped < band.low)
        clamped = band.low;
    if (clamped > band.high)
        clamped = band.high;
    return {clamped, quantise(clamped, band)};
}

long double bandStep(int bandPosition) { return 10.0L * bandRow(bandPosition).m / kStepsPerUnit; }

long double wordToFrequency(std::uint16_t F, int bandPosition)
{
    const BandRow& band = bandRow(bandPosition);
    // kStepsPerUnit is a long double, so the division keeps its fraction: 1568 in the second row
    // gives (43 + 0.392) * 10 = 433.92.
    return (static_cast<long double>(band.b) + F / kStepsPerUnit) * (10 * band.m);
}

std::string frequencyText(std::uint16_t F, int bandPosition, std::string_view separator)
{
    return numberToText(wordToFrequency(F, bandPosition), separator);
}

FrequencyEntryResult enterFrequency(std::string_view typed, int bandPosition, std::string_view separator)
{
    const double typedNumber = textToNumber(typed, separator);
    const std::uint16_t F = frequencyToWord(typedNumber, bandPosition).F;
    std::string nearest = frequencyText(F, bandPosition, separator);
    // Uses the number as typed, before clamping, so an entry out of range is not exact: 500 in the
    // 433 band gives word 3900, which stands for 439.75. Must run before nearest is moved from.
    const bool exact = nearest == numberToText(typedNumber, separator);
    return {F, std::move(nearest), exact};
}

std::string confirmationMessage(std::string_view prefix, std::string_view nearest, std::string_view question)
{
    std::string message(prefix);
    message += nearest;
    message += "\n\r";
    message += question;
    return message;
}

std::string designedFrequencyText(std::string_view separator) { return numberToText(433.92L, separator); }

int& Positions::of(OptionList list)
{
    switch (list) {
    case OptionList::Capacitance: return capacitance;
    case OptionList::Band: return band;
    case OptionList::Deviation: return deviation;
    case OptionList::Power: return power;
    case OptionList::Bandwidth: return bandwidth;
    case OptionList::Baud: return baud;
    case OptionList::DataBits: return dataBits;
    case OptionList::Parity: return parity;
    case OptionList::StopBits: return stopBits;
    }
    // Reached only by a value outside the enumerators listed above.
    return band;
}

int Positions::of(OptionList list) const { return const_cast<Positions&>(*this).of(list); }

Positions startupPositions()
{
    Positions positions;
    for (OptionList list : kOptionListsInFocusOrder)
        positions.of(list) = startupPosition(list);
    return positions;
}

std::optional<OptionList> firstUnselected(const Positions& positions)
{
    for (OptionList list : kOptionListsInFocusOrder)
        if (!namesItem(list, positions.of(list)))
            return list;
    return std::nullopt;
}

SettingsWords compose(const Positions& positions, std::uint16_t F)
{
    // F is added without a mask, so it must not exceed kLargestFrequencyWord: 1568 gives 0xA620,
    // but 0x1000 would carry into the top four bits.
    SettingsWords words{0x80C0, word(0xA000 + F), 0x9800, 0x9400, 0};
    for (OptionList list : kOptionListsInFocusOrder) {
        const OptionTable& table = optionTable(list);
        // Adding works only while the field's bits are still zero, so a list must not come up
        // twice. Lists that share a word build on what earlier passes left there; code 3 with low
        // 5 adds 96.
        words.*table.word = word(words.*table.word + table.codeOf(positions.of(list)) * (1 << table.low));
    }
    return words;
}

ConfigFields decodeConfig(std::uint16_t r)
{
    // Filled by member order; both are ints, so a swap would compile unnoticed.
    return {positionInWord(OptionList::Band, r), positionInWord(OptionList::Capacitance, r)};
}

// Drops the top four bits that compose sets: 0xA620 gives 0x620, which is 1568.
std::uint16_t decodeFrequency(std::uint16_t r) { return word(r & kLargestFrequencyWord); }

DeviationPowerFields decodeDeviationPower(std::uint16_t r)
{
    return {positionInWord(OptionList::Deviation, r), positionInWord(OptionList::Power, r)};
}

int decodeBandwidth(std::uint16_t r) { return positionInWord(OptionList::Bandwidth, r); }

ComFormatFields decodeComFormat(std::uint16_t r)
{
    return {positionInWord(OptionList::Baud, r), positionInWord(OptionList::DataBits, r),
            positionInWord(OptionList::Parity, r), positionInWord(OptionList::StopBits, r)};
}

// Undoes compose field by field. Positions are passed on unchecked, so a caller that needs real
// items has to test them, for instance with firstUnselected.
DecodedSettings decodeSettings(const SettingsWords& words)
{
    DecodedSettings d;
    const ConfigFields config = decodeConfig(words.config);
    d.positions.band = config.band;
    d.positions.capacitance = config.capacitance;
    d.F = decodeFrequency(words.frequency);
    const DeviationPowerFields rf = decodeDeviationPower(words.deviationPower);
    d.positions.deviation = rf.deviation;
    d.positions.power = rf.power;
    d.positions.bandwidth = decodeBandwidth(words.bandwidth);
    const ComFormatFields format = decodeComFormat(words.comFormat);
    d.positions.baud = format.baud;
    d.positions.dataBits = format.dataBits;
    d.positions.parity = format.parity;
    d.positions.stopBits = format.stopBits;
    return d;
}

} // namespace qvlk
