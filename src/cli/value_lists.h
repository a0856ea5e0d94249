#pragma once
// The values of the list options as the texts written for people name them:
// the help, the manual page and the bash completion. Every such text holds a
// placeholder where a list's values go, and the values come from the lists'
// tables (the module's and the chip's), so a new item needs no text changed.
// The same texts hold the pieces that differ between the systems.

#include "cli/system_texts.h"

#include <string>
#include <string_view>
#include <vector>

namespace qvlk::cli {

// The names a list's values go by: "315, 433, 868 or 915" each one; a list
// of at least eight numbers in even steps by its ends, "8.5 to 16 in steps of
// 0.5" going up, "0, -3, ... -21" going down.
std::string valuesDescription(const std::vector<std::string>& names, bool numbers);

// How a text writes a minus: as it is, or as the manual page's "\-".
enum class TextKind { Plain, Roff };
// The text with every "@option@" (a list option of write: "@power@")
// replaced by the description of that list's values, and every "@PIECE@" by
// that piece of text as the system has it (system_texts.h). Throws
// std::invalid_argument for an "@word@" that names neither.
std::string filledText(std::string_view text, TextKind kind, System system);

// The bash completion's cases: the values of every list option, chip write's
// (its own lists, and on or off for its flags) before the module's, one
// "pattern) echo "values" ;;" line each, indented by eight blanks.
std::string completionValueCases();

} // namespace qvlk::cli
