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
    std::optional<std::int64_t> code;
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

// A frequency with no band given takes the band whose range holds it. A raw
// code must fit its field and name an item: the module is never sent a code
// that the dialog could not show either.
std::variant<Request, Refusal> checkValues(const GivenValues& given, bool nearest);

// The module's values with the requested ones put in.
ModuleValues applyRequest(const ModuleValues& current, const Request& request);

// The first field, in the order values are shown, whose code names no item:
// the dialog refuses to write such a word, and so does the command line. The
// message names the field, its code and the option that sets it.
std::optional<Refusal> codeNamingNoItem(const ModuleValues& wanted);

} // namespace qvlk::cli
