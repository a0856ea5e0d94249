#include "platform/conversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace qvlk {

namespace {

constexpr int kFirstDigits = 18; // digits taken from the binary value
constexpr int kShownDigits = 15; // digits left after the second rounding
constexpr int kLowestFixedExponent = -4;
constexpr int kHighestFixedExponent = 14;
// An exact value's exponent is read to this many digits (leadingExponent's range).
constexpr std::size_t kExactExponentDigits = 9;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigitValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A positive value as d.ddd... x 10^exponent, digits without the point.
struct Decimal {
    // From roundedDecimal: one to fifteen digits, the first not zero, without trailing zeros.
    std::string digits;
    int exponent = 0;
};

// Rounds twice on purpose: first to 18 digits by to_chars, then half up at the
// 15th on the digit string, so the shown text depends on those 18 digits only.
Decimal roundedDecimal(long double magnitude)
{
    // Eighteen digits, a point, "e", a sign and the exponent stay far below 64 characters, so the
    // result needs no error check.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, kFirstDigits - 1);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');

    Decimal d;
    for (char c : text.substr(0, e))
        if (isDigit(c))
            d.digits += c;

    std::string_view exponentText = text.substr(e + 1);
    const bool negativeExponent = exponentText.front() == '-';
    exponentText.remove_prefix(1); // to_chars always writes the exponent's sign
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), d.exponent);
    if (negativeExponent)
        d.exponent = -d.exponent;

    // Index 15 is the sixteenth digit, the first one dropped, and it alone decides:
    // 123456789012345|678 ends in 346 after rounding.
    const bool roundUp = d.digits[kShownDigits] >= '5';
    d.digits.resize(kShownDigits);
    if (roundUp) {
        int i = kShownDigits - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9')
            d.digits[static_cast<std::size_t>(i--)] = '0';
        // All fifteen digits were nines and are now zeros. A 1 goes in front, the last zero drops
        // out to keep the length, and the exponent rises: 999999999999999.5 turns from exponent 14
        // into a 1 with exponent 15.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.digits.pop_back();
            ++d.exponent;
        } else {
            ++d.digits[static_cast<std::size_t>(i)];
        }
    }
    // Ends at the leading digit at the latest; fixedText puts back the zeros an integer part
    // needs.
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

std::string fixedText(const Decimal& d, std::string_view separator)
{
    std::string out;
    // Digits "12" with exponent -3 give "0", the separator, 3 - 1 = 2 zeros and "12", that is
    // 0.0012.
    if (d.exponent < 0) {
        out = "0";
        out += separator;
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out += d.digits;
        return out;
    }
    // Exponent 4 means five integer digits: "12" is padded to 12000, while "1234567" is split into
    // 12345 and 67.
    const std::size_t integerDigits = static_cast<std::size_t>(d.exponent) + 1;
    if (d.digits.size() <= integerDigits) {
        out = d.digits;
        out.append(integerDigits - d.digits.size(), '0');
        return out;
    }
    out = d.digits.substr(0, integerDigits);
    out += separator;
    out += d.digits.substr(integerDigits);
    return out;
}

std::string scientificText(const Decimal& d, std::string_view separator)
{
    std::string out(1, d.digits.front());
    if (d.digits.size() > 1) {
        out += separator;
        out += d.digits.substr(1);
    }
    out += 'E';
    out += intToText(d.exponent);
    return out;
}

// Moves pos past a run of digits and returns it as a view into text. An empty view means there was
// none and pos has not moved.
std::string_view takeDigits(std::string_view text, std::size_t& pos)
{
    const std::size_t start = pos;
    while (pos < text.size() && isDigit(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
}

void skipBlanks(std::string_view text, std::size_t& pos)
{
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
}

// The decimal exponent of the leading non-zero digit of int.frac x 10^exp, with
// the exponent digits saturated so an absurdly long exponent cannot overflow.
long long leadingExponent(std::string_view intDigits, std::string_view fracDigits, bool negativeExponent,
                          std::string_view exponentDigits)
{
    long long exponent = 0;
    for (char c : exponentDigits)
        exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
    if (negativeExponent)
        exponent = -exponent;

    const std::size_t firstNonZeroInt = intDigits.find_first_not_of('0');
    // For "00120" the first non-zero digit is at index 2 of 5, so 5 - 2 - 1 = 2 is added: the 1
    // stands for 100.
    if (firstNonZeroInt != std::string_view::npos)
        return exponent + static_cast<long long>(intDigits.size() - firstNonZeroInt) - 1;
    const std::size_t firstNonZeroFrac = fracDigits.find_first_not_of('0');
    if (firstNonZeroFrac == std::string_view::npos)
        return std::numeric_limits<long long>::min(); // zero: nothing to overflow
    // For 0.005 two zeros precede the 5, giving 0 - 2 - 1 = -3.
    return exponent - static_cast<long long>(firstNonZeroFrac) - 1;
}

// The parts of a number text: blanks, sign, digits, separator, digits,
// exponent, blanks; nothing when the text is not one.
struct NumberParts {
    bool negative = false;
    std::string_view intDigits;
    std::string_view fracDigits;
    bool negativeExponent = false;
    std::string_view exponentDigits;
};

std::optional<NumberParts> numberParts(std::string_view text, std::string_view separator)
{
    NumberParts parts;
    std::size_t pos = 0;
    skipBlanks(text, pos);
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        parts.negative = text[pos++] == '-';

    parts.intDigits = takeDigits(text, pos);
    bool hasSeparator = false;
    if (!separator.empty() && text.substr(pos).starts_with(separator)) {
        hasSeparator = true;
        pos += separator.size();
        parts.fracDigits = takeDigits(text, pos);
    }
    if (parts.intDigits.empty() && parts.fracDigits.empty() && !hasSeparator)
        return std::nullopt;

    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            parts.negativeExponent = text[pos++] == '-';
        parts.exponentDigits = takeDigits(text, pos);
        if (parts.exponentDigits.empty())
            return std::nullopt;
    }
    skipBlanks(text, pos);
    if (pos != text.size())
        return std::nullopt;
    return parts;
}

// Leading blanks and one sign may precede the digits, but unlike in textToNumber a trailing blank
// makes the text invalid.
std::optional<std::int32_t> parseInt(std::string_view text)
{
    std::size_t pos = 0;
    skipBlanks(text, pos);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    std::string_view rest = text.substr(pos);

    std::size_t prefix = 0;
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X'))
        prefix = 1;
    else if (rest.starts_with("0x") || rest.starts_with("0X"))
        prefix = 2;

    if (prefix > 0) {
        rest.remove_prefix(prefix);
        if (rest.empty())
            return std::nullopt;
        std::uint32_t value = 0;
        int significant = 0;
        for (char c : rest) {
            const int digit = hexDigitValue(c);
            if (digit < 0)
                return std::nullopt;
            // Leading zeros do not count, so "$00000000FF" is still 255. The limit of eight keeps
            // the value within 32 bits.
            if (significant > 0 || digit != 0)
                ++significant;
            if (significant > 8)
                return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        // Hexadecimal texts stand for bit patterns, so both the top bit and a
        // minus sign wrap in 32 bits instead of failing.
        if (negative)
            value = 0u - value;
        // "$FFFFFFFF" gives -1, and so does "-$1", since 0 - 1 wraps to the same bits.
        return static_cast<std::int32_t>(value);
    }

    if (rest.empty())
        return std::nullopt;
    // 2147483648 is one above the largest result but the magnitude of the smallest, so the loop
    // lets it through and only a minus sign makes it valid. Testing after each digit also keeps
    // the 64-bit value from overflowing.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (char c : rest) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit)
            return std::nullopt;
    }
    if (negative)
        return static_cast<std::int32_t>(-value);
    if (value == limit)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

std::string numberToText(long double value, std::string_view separator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // Negative zero compares equal too and loses its sign here. roundedDecimal needs a value above
    // zero.
    if (value == 0)
        return "0";

    // The notation follows the rounded value, so 9.99999999999999999E-5 is
    // shown as 0.0001 rather than as 1E-4.
    const Decimal d = roundedDecimal(std::fabs(value));
    const bool fixed = d.exponent >= kLowestFixedExponent && d.exponent <= kHighestFixedExponent;
    std::string text = value < 0 ? "-" : "";
    text += fixed ? fixedText(d, separator) : scientificText(d, separator);
    return text;
}

double textToNumber(std::string_view text, std::string_view separator)
{
    const auto fail = [text]() {
        return ConversionError("'" + std::string(text) + "' is not a valid floating point value");
    };
    const auto parts = numberParts(text, separator);
    if (!parts)
        throw fail();
    const auto& [negative, intDigits, fracDigits, negativeExponent, exponentDigits] = *parts;

    // from_chars only knows "." and does not take blanks or a "+": give it a
    // canonical ASCII spelling of what was read.
    std::string canonical = negative ? "-" : "";
    canonical += intDigits.empty() ? std::string_view("0") : intDigits;
    canonical += '.';
    canonical += fracDigits.empty() ? std::string_view("0") : fracDigits;
    if (!exponentDigits.empty()) {
        canonical += negativeExponent ? "e-" : "e";
        canonical += exponentDigits;
    }

    double value = 0;
    const auto result = std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        if (leadingExponent(intDigits, fracDigits, negativeExponent, exponentDigits) < 0)
            return negative ? -0.0 : 0.0;
        throw fail();
    }
    if (result.ec != std::errc() || result.ptr != canonical.data() + canonical.size())
        throw fail();
    return value;
}

std::optional<ExactDecimal> exactDecimal(std::string_view text, std::string_view separator)
{
    const auto parts = numberParts(text, separator);
    if (!parts)
        return std::nullopt;
    std::string digits = std::string(parts->intDigits) + std::string(parts->fracDigits);
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return ExactDecimal{}; // zero, whatever its sign and exponent
    const std::string_view exponentDigits = parts->exponentDigits;
    const std::size_t firstExponentDigit = std::min(exponentDigits.find_first_not_of('0'), exponentDigits.size());
    if (exponentDigits.size() - firstExponentDigit > kExactExponentDigits)
        return std::nullopt;
    digits.erase(digits.find_last_not_of('0') + 1);
    digits.erase(0, first);
    return ExactDecimal{parts->negative, std::move(digits),
                        leadingExponent(parts->intDigits, parts->fracDigits, parts->negativeExponent, exponentDigits)};
}

std::optional<double> tryTextToNumber(std::string_view text, std::string_view separator)
{
    try {
        return textToNumber(text, separator);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

std::int32_t textToInt(std::string_view text)
{
    if (const auto value = parseInt(text))
        return *value;
    throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
}

std::optional<std::int32_t> tryTextToInt(std::string_view text) { return parseInt(text); }

std::string hexText(std::uint32_t value, int minWidth)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    std::string digits(buffer, result.ptr);
    for (char& c : digits)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    // Compared as int, so that a zero or negative minWidth means no padding. 255 at width 4 gives
    // "00FF".
    if (static_cast<int>(digits.size()) < minWidth)
        digits.insert(0, static_cast<std::size_t>(minWidth) - digits.size(), '0');
    return digits;
}

std::string intToText(std::int64_t value)
{
    // The longest text, that of the lowest 64-bit value, takes 20 characters with its sign.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string lowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string upperCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Letters, digits and "?" sort after ".", so they get one appended; "!", ")" and "." itself do
// not. An empty message stays empty.
std::string errorReportText(std::string_view message)
{
    std::string text(message);
    // Compared as unsigned bytes: every UTF-8 lead or trail byte sorts after ".".
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

} // namespace qvlk
