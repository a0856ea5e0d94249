#pragma once
// A profile's text as one JSON document, its objects' keys in the order
// written, read in time linear in its length.

#include "cli/value_request.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qvlk::cli {

struct ProfileDocument {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // The fractional numbers given as fields of "settings", key and text as
    // written: the nearest double may be a name that the text is not.
    std::vector<std::pair<std::string, std::string>> settingsNumbers;

    // The text written for the fractional number of the field key.
    const std::string& settingsNumber(const std::string& key) const;
};

// The document, or why it is refused: longer than the profile limit, a NUL
// byte, not one JSON document, a number beyond a double, a key given twice in
// one object (the library would keep the last silently, and the user meant
// one of them).
std::variant<ProfileDocument, Refusal> parseProfileDocument(const std::string& text);

} // namespace qvlk::cli
