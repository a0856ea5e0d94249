#pragma once
// The module's settings as values: the positions and the frequency word that
// its five settings words carry, with the names the command line and the
// profiles use for them.

#include "serial/settings_exchange.h"
#include "setup/param_model.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qvlk::cli {

using ModuleValues = DecodedSettings;

// The lists' tables in the order the values are shown, in the text reports
// and the profiles alike: band first, the frequency after it.
const std::array<std::reference_wrapper<const OptionTable>, 9>& listFields();
inline constexpr std::string_view kFrequencyOption = "frequency";
inline constexpr std::string_view kFrequencyKey = "frequency_MHz";

// A position as text: "-6 dBm", "+/-90 kHz", "none"; a position that names no
// item as "code 12 (names no item)", a reserved item as "reserved (code 4)".
std::string valueText(OptionList list, int position);
// "433.92 MHz"; a word whose frequency the entry would not take is marked.
std::string frequencyValueText(std::uint16_t F, int band);
// Whether the frequency of F in the band is one the entry takes as it is.
bool frequencyIsNamed(std::uint16_t F, int band);

// The values as the profile's "settings" object: numbers with the unit in the
// field's name, parity as a word, {"code": N} where no name fits.
nlohmann::ordered_json valuesJson(const ModuleValues& values);
// The five words as four-digit hexadecimal texts.
nlohmann::ordered_json wordsJson(const SettingsWords& words);

// One line: "433 MHz, 433.92 MHz, 12.5 pF, ..." and a block of labelled lines.
std::string valuesLine(const ModuleValues& values);
std::string valuesBlock(const ModuleValues& values, const SettingsWords& words);
std::string wordsLine(const SettingsWords& words);

// The name a settings word goes by in messages, e.g. "deviation and power word (register 9)".
struct WordName {
    std::string_view key;
    std::string_view name;
};
inline constexpr std::array<WordName, 5> kWordNames = {{
    {"config", "configuration word (register 1)"},
    {"frequency", "frequency setting word (register 3)"},
    {"deviation_power", "deviation and power word (register 9)"},
    {"bandwidth", "receiver bandwidth word (register 5)"},
    {"com_format", "communication format word"},
}};
std::array<std::uint16_t, 5> wordArray(const SettingsWords& words);

} // namespace qvlk::cli
