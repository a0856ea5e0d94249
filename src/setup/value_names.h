#pragma once
// The values of the option lists as plain names, for front ends that take and
// give them as text or numbers instead of list positions: "433" for the 433
// band, "12.5" (pF) for a crystal load, "none" for no parity. A code that names
// no item has no name; callers show it as its raw code. The names are those of
// the lists' tables (setup/option_lists.h).

#include "setup/param_model.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvlk {

// The name of a position, e.g. "-6" for power position 2. Empty for a position
// that names no item and for the reserved items.
std::string valueName(OptionList list, int position);
// The position a name stands for. Takes the name ("-6"), the name with its unit
// in any case ("-6dBm", "-6 dBm"), and the list's own item text ("-6dBm",
// "433波段"); numbers compare by their exact value ("12.50" is "12.5", but
// "-6.0000000000000000001" is not "-6"). Reserved items are never taken.
std::optional<int> positionOfName(OptionList list, std::string_view text);
// The names a list takes, in list order: "0, -3, -6, ..." with the unit after the last.
std::string allowedNames(OptionList list);
// The same for any names: "a, b, c (unit)"; empty names are left out, and
// so is the unit when it is empty.
std::string namesText(const std::vector<std::string_view>& names, std::string_view unit);

// What a named value is matched against: per position its item text and its
// name (empty: never taken), and what may be written around the name.
struct NamedValues {
    std::vector<std::string_view> items;
    std::vector<std::string_view> names;
    std::vector<std::string_view> units;    // after the name, in any case
    std::vector<std::string_view> prefixes; // before it
    bool numbers = true;                    // names compare by value
};
// The one rule for a typed value of any list, the chip panel's too: the item
// text as it is, or the name with or without a unit, blanks around either;
// numbers by their exact value.
std::optional<int> matchName(const NamedValues& values, std::string_view text);

} // namespace qvlk
