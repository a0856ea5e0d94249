/*
 * Turns UTF-16 text that starts with a byte order mark into UTF-8 and leaves other bytes alone.
 * The mark picks the byte order, the 16-bit units are joined into code points, and each code point
 * is appended as one to four bytes. The caller's string is replaced only after the whole text has
 * decoded, so a refused text stays as it was.
 */
#include "cli/files/text_encoding.h"

#include <cstdint>

namespace qvlk::cli {
namespace {

// Expects a code point of at most 0x10FFFF that is no surrogate, which the checks in fromUtf16
// ensure. U+20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The UTF-16 after the mark as UTF-8, or nothing when it is broken (an odd
// byte, a surrogate without its pair).
std::optional<std::string> fromUtf16(const std::string& bytes, bool bigEndian)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    auto unit = [&](std::size_t i) {
        const auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<std::uint32_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    std::string out;
    out.reserve(bytes.size() / 2);
    // Starts behind the two bytes of the mark. The even size checked above keeps the second byte
    // of each unit in range.
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        std::uint32_t c = unit(i);
        // A valid pair is consumed whole below, so a low half met here has no high half before it.
        if (c >= 0xDC00 && c <= 0xDFFF)
            return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 2 >= bytes.size())
                return std::nullopt;
            const std::uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return std::nullopt;
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            // Steps over the low half, which the next round would otherwise refuse as unpaired.
            i += 2;
        }
        appendUtf8(out, c);
    }
    return out;
}

} // namespace

std::optional<std::string> convertToUtf8(std::string& bytes)
{
    const bool little = bytes.starts_with("\xFF\xFE");
    const bool big = bytes.starts_with("\xFE\xFF");
    if (little || big) {
        std::optional<std::string> converted = fromUtf16(bytes, big);
        if (!converted)
            return std::string("the profile is marked as UTF-16 but is not valid UTF-16");
        bytes = std::move(*converted);
        return std::nullopt;
    }
    // Must come after the marks are looked at: marked UTF-16 has a zero byte in each ASCII
    // character and would be refused here.
    if (bytes.find('\0') != std::string::npos)
        return std::string(
            "the profile holds NUL bytes, as UTF-16 without a byte order mark does; save it as "
            "UTF-8 (PowerShell: Out-File -Encoding utf8, or Set-Content -Encoding UTF8)");
    return std::nullopt;
}

} // namespace qvlk::cli
