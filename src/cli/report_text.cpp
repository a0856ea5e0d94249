/*
 * Builds pieces of report text by appending to one string. With nothing to name, flagsOn returns
 * "none" but mismatches an empty string, so a caller can test the latter for emptiness.
 */
#include "cli/report_text.h"

#include "platform/conversions.h"

#include <algorithm>

namespace qvlk::cli {

namespace {
// The column of a block's values: the longest label, "clock output:", and a blank.
constexpr std::size_t kValueColumn = 16;
} // namespace

std::string labelledLine(std::string_view label, std::string_view value)
{
    std::string text = "  ";
    text += label;
    text += ':';
    // The label "band" makes 7 characters, padded to 16. One of 20 letters makes 23 and is padded
    // to 24, so a long label moves its value right but never touches it.
    text.resize(std::max(kValueColumn, text.size() + 1), ' ');
    text += value;
    text += '\n';
    return text;
}

std::string flagsOn(const std::vector<std::string_view>& names)
{
    std::string out;
    for (const std::string_view name : names) {
        if (!out.empty())
            out += ' ';
        out += name;
    }
    return out.empty() ? "none" : out;
}

std::string mismatches(const std::vector<VerifiedWord>& words, std::string_view since)
{
    std::string out;
    for (const VerifiedWord& word : words) {
        if (word.read == word.written)
            continue;
        if (!out.empty())
            out += "; ";
        out += word.name;
        out += " reads ";
        out += hexText(word.read, 4);
        out += ' ';
        out += since;
        out += ' ';
        out += hexText(word.written, 4);
    }
    return out;
}

} // namespace qvlk::cli
