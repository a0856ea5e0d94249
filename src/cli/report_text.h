#pragma once
// Pieces of the text qvlk reports in: a line of a labelled block, and what a
// verifying read found otherwise than the write sent.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvlk::cli {

// "  label:", blanks up to the column where the block's values begin (at
// least one), the value and a line feed.
std::string labelledLine(std::string_view label, std::string_view value);

// The names of the flags that are on, one blank between two, or "none".
std::string flagsOn(const std::vector<std::string_view>& names);

// A word a write sent, and what the read that verifies it found.
struct VerifiedWord {
    std::string name; // "deviation and power word (register 9)"
    std::uint16_t written;
    std::uint16_t read;
};
// "NAME reads 9853 after writing 9852" for each word that reads otherwise, in
// the order given, joined by "; ". Empty when every word reads as written.
// since says where the intended word came from when it was not a write.
std::string mismatches(const std::vector<VerifiedWord>& words, std::string_view since = "after writing");

} // namespace qvlk::cli
