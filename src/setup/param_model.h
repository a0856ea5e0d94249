#pragma once
// The module's parameters as the main window shows them: the nine option lists
// and their codes, the band table, the frequency word F and the five settings
// words. Pure rules: nothing here sends a frame or shows anything.

#include "serial/settings_exchange.h"
#include "setup/option_lists.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvlk {

// The item texts a list is designed with (UTF-8), position 0 first.
const std::vector<std::string>& startupItems(OptionList list);
// The position selected at start-up.
int startupPosition(OptionList list);
// Whether a position names an item of the list.
bool namesItem(OptionList list, int position);

struct BandRow {
    int m;      // multiplier
    int b;      // base
    double low; // entry range in MHz, both ends allowed
    double high;
};
inline constexpr int kBandCount = 4;
// The row of a band position; a position that names no band gives the 433 band's row.
const BandRow& bandRow(int bandPosition);

// Steps 3 and 4 of frequency to word, without clamping:
// q = (mhz / (10 m) - b) * 4000 in extended precision, rounded half to even,
// reduced modulo 4096.
std::uint16_t quantise(double mhz, const BandRow& band);

struct FrequencyEntry {
    double clamped;  // the frequency clamped to the band's entry range
    std::uint16_t F; // its frequency word
};
// Frequency to frequency word: clamp to the band's entry range, then quantise.
FrequencyEntry frequencyToWord(double mhz, int bandPosition);

// The frequency one step of F stands for in a band: 10 m / 4000 MHz.
long double bandStep(int bandPosition);
// The largest frequency word the module's 12-bit field holds.
inline constexpr std::uint16_t kLargestFrequencyWord = 0x0FFF;

// Frequency word to frequency: (b + F / 4000) * (10 m) in extended precision.
long double wordToFrequency(std::uint16_t F, int bandPosition);
// Its text by the general number-to-text rule.
std::string frequencyText(std::uint16_t F, int bandPosition, std::string_view separator);

// The frequency entry: what a typed text becomes in a band.
struct FrequencyEntryResult {
    std::uint16_t F;     // the frequency word, stored whatever the operator answers
    std::string nearest; // the text of the frequency F stands for
    bool exact;          // the typed number shows as that same text: nothing to ask
};
// Throws ConversionError when the text is not a number.
FrequencyEntryResult enterFrequency(std::string_view typed, int bandPosition, std::string_view separator);
// The question asked when the entry is not exact: prefix, the nearest
// frequency, a line feed then a carriage return, the question.
std::string confirmationMessage(std::string_view prefix, std::string_view nearest, std::string_view question);

// The frequency text the main window is designed with, in the separator given.
std::string designedFrequencyText(std::string_view separator);

// The selected position of every list (-1: no item selected).
struct Positions {
    int band = -1;
    int capacitance = -1;
    int deviation = -1;
    int power = -1;
    int bandwidth = -1;
    int baud = -1;
    int dataBits = -1;
    int parity = -1;
    int stopBits = -1;

    int& of(OptionList list);
    int of(OptionList list) const;
};
// The positions every list has at start-up.
Positions startupPositions();
// The first list in focus order whose position names no item, if any.
std::optional<OptionList> firstUnselected(const Positions& positions);

// Compose: defined for positions that name items (see firstUnselected).
SettingsWords compose(const Positions& positions, std::uint16_t F);

// Decode: the positions a reply word carries; they may name no item.
struct ConfigFields {
    int band;
    int capacitance;
};
struct DeviationPowerFields {
    int deviation;
    int power;
};
struct ComFormatFields {
    int baud;
    int dataBits;
    int parity;
    int stopBits;
};
ConfigFields decodeConfig(std::uint16_t word);
std::uint16_t decodeFrequency(std::uint16_t word);
DeviationPowerFields decodeDeviationPower(std::uint16_t word);
int decodeBandwidth(std::uint16_t word); // -1 for code 0, 6 for code 7
ComFormatFields decodeComFormat(std::uint16_t word);

// All five words at once: the positions of the nine lists and F.
struct DecodedSettings {
    Positions positions;
    std::uint16_t F = 0;
};
DecodedSettings decodeSettings(const SettingsWords& words);

} // namespace qvlk
