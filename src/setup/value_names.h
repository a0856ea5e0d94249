#pragma once
// The values of the option lists as plain names, for front ends that take and
// give them as text or numbers instead of list positions: "433" for the 433
// band, "12.5" (pF) for a crystal load, "none" for no parity. A code that names
// no item has no name; callers show it as its raw code.

#include "setup/param_model.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvlk {

// The unit a list's names are counted in ("MHz", "pF", "kHz", "dBm", "bit/s"),
// or empty for data bits, parity and stop bits.
std::string_view valueUnit(OptionList list);
// Whether the names are numbers (all lists but parity).
bool namesAreNumbers(OptionList list);

// The name of a position, e.g. "-6" for power position 2. Empty for a position
// that names no item and for the reserved items.
std::string valueName(OptionList list, int position);
// The position a name stands for. Takes the name ("-6"), the name with its unit
// in any case ("-6dBm", "-6 dBm"), and the list's own item text ("-6dBm",
// "433波段"); numbers compare by value ("12.50" is "12.5"). Reserved items are
// never taken.
std::optional<int> positionOfName(OptionList list, std::string_view text);
// The names a list takes, in list order: "0, -3, -6, ..." with the unit after the last.
std::string allowedNames(OptionList list);

// The code a position stands for in its settings word (the bandwidth code is
// position + 1, every other code is the position), and back.
int codeOfPosition(OptionList list, int position);
int positionOfCode(OptionList list, int code);
// The largest code the word's field can carry as decoded.
int largestCode(OptionList list);

} // namespace qvlk
