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
// The largest profile read; a longer one is refused without reading further.
inline constexpr std::size_t kProfileLimit = std::size_t{1024} * 1024;

std::string profileText(const ModuleValues& values);

// The values a profile's text gives, exactly as written. Refused: text that is
// not one JSON document, a key given twice, an unknown field, a wrong type,
// another format, a newer version, a number beyond a double or with more
// significant digits than the name rules read, a code beyond its field.
std::variant<GivenValues, Refusal> parseProfile(const std::string& text);

} // namespace qvlk::cli
