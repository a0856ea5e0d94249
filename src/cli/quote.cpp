#include "cli/quote.h"

namespace qvlk::cli {
namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the UTF-8 character at the start of text, or 0 when it does
// not start with one (a stray or overlong byte, a surrogate, beyond U+10FFFF).
std::size_t characterLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!continuation(byte(i)))
            return 0;
    return length;
}

void appendEscaped(std::string& out, unsigned char c)
{
    constexpr char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 0x0F];
}

} // namespace

std::string shortened(std::string_view text)
{
    if (text.size() <= kQuotedLength)
        return std::string(text);
    std::size_t end = kQuotedLength;
    // Never end inside a character: back off over continuation bytes.
    while (end > 0 && continuation(static_cast<unsigned char>(text[end])))
        --end;
    return std::string(text.substr(0, end)) + "...";
}

std::string terminalText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text.front());
        const std::size_t length = characterLength(text);
        // C1 controls (U+0080 to U+009F) are C2 80 to C2 9F.
        const bool control =
            lead < 0x20 || lead == 0x7F || (length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0);
        if (length == 0 || control) {
            for (std::size_t i = 0; i < (length == 0 ? 1 : length); ++i)
                appendEscaped(out, static_cast<unsigned char>(text[i]));
            text.remove_prefix(length == 0 ? 1 : length);
            continue;
        }
        out.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return out;
}

std::string quotedValue(std::string_view text)
{
    return std::string("'").append(terminalText(shortened(text))).append("'");
}

} // namespace qvlk::cli
