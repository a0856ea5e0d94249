#include "setup/param_model.h"

#include "platform/conversions.h"
#include "setup/extended_precision.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace qvlk {

namespace {

const std::vector<std::string> kBandItems = {"315波段", "433波段", "868波段", "915波段"};
const std::vector<std::string> kCapacitanceItems = {
    "8.5pF",  "9pF",  "9.5pF",  "10pF", "10.5pF", "11pF", "11.5pF", "12pF",
    "12.5pF", "13pF", "13.5pF", "14pF", "14.5pF", "15pF", "15.5pF", "16pF"};
const std::vector<std::string> kDeviationItems = {
    "+/-15kHz",  "+/-30kHz",  "+/-45kHz",  "+/-60kHz",  "+/-75kHz",  "+/-90kHz",
    "+/-105kHz", "+/-120kHz", "+/-135kHz", "+/-150kHz", "+/-165kHz", "+/-180kHz",
    "+/-195kHz", "+/-210kHz", "+/-225kHz", "+/-240kHz"};
const std::vector<std::string> kPowerItems = {"0dBm",   "-3dBm",  "-6dBm",  "-9dBm",
                                              "-12dBm", "-15dBm", "-18dBm", "-21dBm"};
const std::vector<std::string> kBandwidthItems = {"400kHz", "340kHz", "270kHz",
                                                  "200kHz", "134kHz", "67kHz"};
const std::vector<std::string> kBaudItems = {"300bps",  "600bps",  "1200bps", "2400bps",
                                             "4800bps", "9600bps", "19.2kbps"};
// The blanks in the reserved items are part of the texts the operator sees.
const std::vector<std::string> kDataBitsItems = {"5数据位", "6数据位", "7数据位", "8数据位",
                                                 " 保留",   " 保留",   " 保留",   "9数据位"};
const std::vector<std::string> kParityItems = {"无校验", "保 留", "奇校验", "偶校验"};
const std::vector<std::string> kStopBitsItems = {"1停止位", "2停止位"};

constexpr BandRow kBandTable[kBandCount] = {
    {1, 31, 310.24, 319.75},
    {1, 43, 430.24, 439.75},
    {2, 43, 860.48, 879.51},
    {3, 30, 900.72, 929.27},
};
constexpr int kDefaultBand = 1;
constexpr long double kStepsPerUnit = 4000.0L;
constexpr long double kWordRange = 4096.0L;

#if LDBL_MANT_DIG == 64
// Half to even without relying on the floating-point environment, which a
// library loaded into the process could have changed.
long double roundHalfToEven(long double q)
{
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

} // namespace

const std::vector<std::string>& startupItems(OptionList list)
{
    switch (list) {
    case OptionList::Capacitance: return kCapacitanceItems;
    case OptionList::Band: return kBandItems;
    case OptionList::Deviation: return kDeviationItems;
    case OptionList::Power: return kPowerItems;
    case OptionList::Bandwidth: return kBandwidthItems;
    case OptionList::Baud: return kBaudItems;
    case OptionList::DataBits: return kDataBitsItems;
    case OptionList::Parity: return kParityItems;
    case OptionList::StopBits: return kStopBitsItems;
    }
    return kBandItems;
}

int startupPosition(OptionList list)
{
    switch (list) {
    case OptionList::Capacitance: return 8;
    case OptionList::Band: return 1;
    case OptionList::Deviation: return 5;
    case OptionList::Power: return 0;
    case OptionList::Bandwidth: return 4;
    case OptionList::Baud: return 5;
    case OptionList::DataBits: return 3;
    case OptionList::Parity: return 0;
    case OptionList::StopBits: return 0;
    }
    return -1;
}

bool namesItem(OptionList list, int position)
{
    return position >= 0 && static_cast<std::size_t>(position) < startupItems(list).size();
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
    const long double q =
        (static_cast<long double>(mhz) / (10 * band.m) - band.b) * kStepsPerUnit;
    long double reduced = std::fmod(roundHalfToEven(q), kWordRange);
    if (reduced < 0)
        reduced += kWordRange;
    return static_cast<std::uint16_t>(reduced);
#else
    // This long double would round the steps at other places than a 64-bit
    // significand does, and a frequency on a midpoint between two steps could
    // then get the other word.
    return quantiseIn64BitSignificand(mhz, static_cast<std::uint32_t>(10 * band.m),
                                      static_cast<std::uint32_t>(band.b));
#endif
}

FrequencyEntry frequencyToWord(double mhz, int bandPosition)
{
    const BandRow& band = bandRow(bandPosition);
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
    return (static_cast<long double>(band.b) + F / kStepsPerUnit) * (10 * band.m);
}

std::string frequencyText(std::uint16_t F, int bandPosition, std::string_view separator)
{
    return numberToText(wordToFrequency(F, bandPosition), separator);
}

FrequencyEntryResult enterFrequency(std::string_view typed, int bandPosition,
                                    std::string_view separator)
{
    const double typedNumber = textToNumber(typed, separator);
    const std::uint16_t F = frequencyToWord(typedNumber, bandPosition).F;
    std::string nearest = frequencyText(F, bandPosition, separator);
    const bool exact = nearest == numberToText(typedNumber, separator);
    return {F, std::move(nearest), exact};
}

std::string confirmationMessage(std::string_view prefix, std::string_view nearest,
                                std::string_view question)
{
    std::string message(prefix);
    message += nearest;
    message += "\n\r";
    message += question;
    return message;
}

std::string designedFrequencyText(std::string_view separator)
{
    return numberToText(433.92L, separator);
}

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

SettingsWords compose(const Positions& p, std::uint16_t F)
{
    SettingsWords words;
    words.config = word(0x80C0 + 16 * p.band + p.capacitance);
    words.frequency = word(0xA000 + F);
    words.deviationPower = word(0x9800 + 16 * p.deviation + p.power);
    words.bandwidth = word(0x9400 + 32 * (p.bandwidth + 1));
    words.comFormat = word(p.baud * 4096 | p.dataBits * 256 | p.parity * 16 | p.stopBits);
    return words;
}

ConfigFields decodeConfig(std::uint16_t r) { return {(r & 0x30) >> 4, r & 0x0F}; }

std::uint16_t decodeFrequency(std::uint16_t r) { return word(r & kLargestFrequencyWord); }

DeviationPowerFields decodeDeviationPower(std::uint16_t r) { return {(r & 0xF0) >> 4, r & 0x0F}; }

int decodeBandwidth(std::uint16_t r) { return ((r & 0xF0) >> 5) - 1; }

ComFormatFields decodeComFormat(std::uint16_t r)
{
    return {(r >> 12) & 0x0F, (r >> 8) & 0x0F, (r >> 4) & 0x0F, r & 0x0F};
}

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
