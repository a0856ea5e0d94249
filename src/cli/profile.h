#pragma once
// Profiles: the module's settings in a JSON file with named fields and units.
//
//   {"format": "qvlk-profile", "version": 1,
//    "settings": {"band_MHz": 433, "frequency_MHz": 433.92, "crystal_load_pF": 12.5, ...}}
//
// A field left out keeps what the module holds. A value that no name fits is
// written as {"code": N}, the raw code of its field (the frequency word for the
// frequency), so that a profile taken from a module gives back its words.

#include "cli/module_values.h"
#include "cli/value_request.h"

#include <string>
#include <variant>

namespace qvlk::cli {

inline constexpr int kProfileVersion = 1;

std::string profileText(const ModuleValues& values);

// The values a profile's text gives; an unknown field, a wrong type, another
// format or a newer version is refused.
std::variant<GivenValues, Refusal> parseProfile(const std::string& text);

} // namespace qvlk::cli
