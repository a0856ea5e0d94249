#pragma once
// A profile's text as one JSON document, its objects' keys in the order
// written, read in time linear in its length.

#include "cli/value_request.h"

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>
#include <variant>

namespace qvlk::cli {

struct ProfileDocument {
    nlohmann::ordered_json json;
    // The fractional numbers given as fields of "settings", by key, as they are
    // written: the nearest double may be a name that the text is not.
    std::unordered_map<std::string, std::string> settingsNumbers;
};

// The document, or why it is refused: longer than the profile limit, a NUL
// byte, not one JSON document, a number beyond a double, a key given twice in
// one object (the library would keep the last silently, and the user meant
// one of them).
std::variant<ProfileDocument, Refusal> parseProfileDocument(const std::string& text);

} // namespace qvlk::cli
