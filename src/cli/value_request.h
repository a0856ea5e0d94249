#pragma once
// The values a write asks for, checked against the lists and the band table
// before anything is sent. Values left out keep what the module holds.

#include "cli/module_values.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qvlk::cli {

// One value as given: a text (the command line, or a profile's number or word
// turned into text) or, from a profile only, a raw code.
struct GivenValue {
    std::string source; // "--power" or "power_dBm", for messages
    std::string text;
    std::optional<int> code;
};

struct GivenValues {
    std::map<OptionList, GivenValue> lists;
    std::optional<GivenValue> frequency;
    bool empty() const { return lists.empty() && !frequency; }
};

struct Request {
    std::map<OptionList, int> positions;
    std::optional<std::uint16_t> F;
    std::vector<std::string> notes; // what was taken other than as given (--nearest)
};

struct Refusal {
    std::string message;
};

// A frequency with no band given takes the band whose range holds it.
std::variant<Request, Refusal> checkValues(const GivenValues& given, bool nearest);

// The module's values with the requested ones put in.
ModuleValues applyRequest(const ModuleValues& current, const Request& request);

} // namespace qvlk::cli
