#pragma once
// A second, independent reading of the text rules for the fuzz targets: each
// grammar is a transition table over character classes, walked once, with the
// value built on the way and converted by the C library instead of by the
// rule's own code. Where the table and the rule disagree, one of them has the
// grammar wrong.

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace qvlk::fuzz {

// ------------------------------------------------------------ text to number

struct NumberReading {
    enum class Kind { Rejected, Value, OutOfRange, Underflow } kind = Kind::Rejected;
    double value = 0;    // strtod's reading (Value, Underflow)
    std::string spelled; // what strtod was given
};

// strtod wants a digit beside the point: "-.e5" is spelled "-0.e5".
inline std::string withDigitBesidePoint(const std::string& text)
{
    std::string spelled;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char ch = text[k];
        const bool digitBefore = k > 0 && text[k - 1] >= '0' && text[k - 1] <= '9';
        if (ch == '.' && !digitBefore)
            spelled += '0';
        spelled += ch;
    }
    return spelled;
}

// strtod's reading of what the grammar let through.
inline void readSpelled(NumberReading& r)
{
    errno = 0;
    char* end = nullptr;
    r.value = std::strtod(r.spelled.c_str(), &end);
    if (errno == ERANGE) {
        r.kind = std::fabs(r.value) > 1 ? NumberReading::Kind::OutOfRange : NumberReading::Kind::Underflow;
    } else {
        r.kind = NumberReading::Kind::Value;
    }
    if (end != r.spelled.c_str() + r.spelled.size())
        std::abort(); // the table let through something strtod cannot read: the reference is wrong
}

inline NumberReading referenceNumber(std::string_view text, std::string_view separator)
{
    enum Class { Blank, Sign, Digit, Sep, Exp, Other, ClassCount };
    enum State { Start, Signed, Int, Frac, E, ESigned, EDigits, Trail, Dead, StateCount };
    static constexpr std::array<std::array<State, ClassCount>, StateCount> next = {{
        //            Blank  Sign     Digit    Sep   Exp   Other
        /* Start   */ {Start, Signed, Int, Frac, Dead, Dead},
        /* Signed  */ {Dead, Dead, Int, Frac, Dead, Dead},
        /* Int     */ {Trail, Dead, Int, Frac, E, Dead},
        /* Frac    */ {Trail, Dead, Frac, Dead, E, Dead},
        /* E       */ {Dead, ESigned, EDigits, Dead, Dead, Dead},
        /* ESigned */ {Dead, Dead, EDigits, Dead, Dead, Dead},
        /* EDigits */ {Trail, Dead, EDigits, Dead, Dead, Dead},
        /* Trail   */ {Trail, Dead, Dead, Dead, Dead, Dead},
        /* Dead    */ {Dead, Dead, Dead, Dead, Dead, Dead},
    }};

    NumberReading r;
    State s = Start;
    std::size_t i = 0;
    while (i < text.size() && s != Dead) {
        Class c = Other;
        std::size_t width = 1;
        const char ch = text[i];
        if (!separator.empty() && text.substr(i).starts_with(separator)) {
            c = Sep;
            width = separator.size();
        } else if (ch == ' ') {
            c = Blank;
        } else if (ch == '+' || ch == '-') {
            c = Sign;
        } else if (ch >= '0' && ch <= '9') {
            c = Digit;
        } else if (ch == 'e' || ch == 'E') {
            c = Exp;
        }
        const State to = next[s][c];
        if (to != Dead && c != Blank) {
            if (c == Sep)
                r.spelled += '.';
            else
                r.spelled.append(text.substr(i, width));
        }
        s = to;
        i += width;
    }
    if (s != Int && s != Frac && s != EDigits && s != Trail)
        return r; // Rejected

    r.spelled = withDigitBesidePoint(r.spelled);
    readSpelled(r);
    return r;
}

// ------------------------------------------------------------ text to integer

// The value of significant decimal digits, if an int32 holds it.
inline std::optional<std::int32_t> decimalValue(std::string_view significant, bool negative)
{
    if (significant.size() > 10)
        return std::nullopt;
    const unsigned long long v = significant.empty() ? 0 : std::strtoull(std::string(significant).c_str(), nullptr, 10);
    if (v > (negative ? 2147483648ULL : 2147483647ULL))
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? -static_cast<long long>(v) : static_cast<long long>(v));
}

// The value of significant hexadecimal digits, as 32 bits, negated in two's complement.
inline std::optional<std::int32_t> hexValue(std::string_view significant, bool negative)
{
    if (significant.size() > 8)
        return std::nullopt;
    std::uint32_t v = significant.empty()
                          ? 0
                          : static_cast<std::uint32_t>(std::strtoul(std::string(significant).c_str(), nullptr, 16));
    if (negative)
        v = ~v + 1u;
    return static_cast<std::int32_t>(v);
}

inline std::optional<std::int32_t> referenceInt(std::string_view text)
{
    enum Class { Blank, Sign, Dollar, X, Zero, Decimal, HexLetter, Other, ClassCount };
    enum State { Start, Signed, LeadZero, Dec, Prefix, Hex, Dead, StateCount };
    static constexpr std::array<std::array<State, ClassCount>, StateCount> next = {{
        //             Blank  Sign    Dollar  X       Zero      Decimal HexLetter Other
        /* Start    */ {Start, Signed, Prefix, Prefix, LeadZero, Dec, Dead, Dead},
        /* Signed   */ {Dead, Dead, Prefix, Prefix, LeadZero, Dec, Dead, Dead},
        /* LeadZero */ {Dead, Dead, Dead, Prefix, Dec, Dec, Dead, Dead},
        /* Dec      */ {Dead, Dead, Dead, Dead, Dec, Dec, Dead, Dead},
        /* Prefix   */ {Dead, Dead, Dead, Dead, Hex, Hex, Hex, Dead},
        /* Hex      */ {Dead, Dead, Dead, Dead, Hex, Hex, Hex, Dead},
        /* Dead     */ {Dead, Dead, Dead, Dead, Dead, Dead, Dead, Dead},
    }};

    State s = Start;
    bool negative = false;
    std::string digits; // decimal or hexadecimal digits, as typed
    for (const char ch : text) {
        Class c = Other;
        if (ch == ' ')
            c = Blank;
        else if (ch == '+' || ch == '-')
            c = Sign;
        else if (ch == '$')
            c = Dollar;
        else if (ch == 'x' || ch == 'X')
            c = X;
        else if (ch == '0')
            c = Zero;
        else if (ch >= '1' && ch <= '9')
            c = Decimal;
        else if ((ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))
            c = HexLetter;
        const State to = next[s][c];
        if (c == Sign && to == Signed)
            negative = ch == '-';
        if (to == LeadZero || to == Dec || to == Hex)
            digits += ch;
        if (to == Prefix)
            digits.clear(); // the "0" of "0x" is part of the prefix
        s = to;
    }

    const std::size_t firstSignificant = digits.find_first_not_of('0');
    const std::string_view significant =
        firstSignificant == std::string::npos ? std::string_view() : std::string_view(digits).substr(firstSignificant);

    if (s == LeadZero || s == Dec)
        return decimalValue(significant, negative);
    if (s == Hex)
        return hexValue(significant, negative);
    return std::nullopt;
}

} // namespace qvlk::fuzz
