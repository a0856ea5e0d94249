#include "cli/quote.h"

namespace qvlk::cli {

std::string shortened(std::string_view text)
{
    if (text.size() <= kQuotedLength)
        return std::string(text);
    std::size_t end = kQuotedLength;
    // Never end inside a character: back off over continuation bytes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end)) + "...";
}

std::string quotedValue(std::string_view text) { return "'" + shortened(text) + "'"; }

} // namespace qvlk::cli
