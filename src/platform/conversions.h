#pragma once
// Number and text conversions used wherever the tool shows or reads a value.
// They never consult the C library's locale: the decimal separator is always
// passed in, because Qt sets the C locale from the environment at start-up.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qvlk {

// Raised by a failed conversion. A handler that does not catch it ends there and
// its message reaches the operator through the default error report.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// General number-to-text: 15 significant digits (first 18, then half up at the
// 15th), no trailing zeros, fixed notation for 0.0001 <= |v| < 1e15, otherwise
// "d.dddE-x" with no "+" and no leading zeros in the exponent; zero is "0".
std::string numberToText(long double value, std::string_view separator);

// Text-to-number: blanks, sign, digits, separator, exponent, blanks.
// Throws ConversionError "'<text>' is not a valid floating point value".
double textToNumber(std::string_view text, std::string_view separator);
// The same rule without the exception.
std::optional<double> tryTextToNumber(std::string_view text, std::string_view separator);

// A number text's exact value, for telling apart texts that the nearest
// double does not (-6 and -6.0000000000000000001, 0 and 1e-400): its
// significant digits with no zero at either end, the power of ten of the
// first of them, and its sign. Zero has no digits and no sign.
struct ExactDecimal {
    bool negative = false;
    std::string digits;
    long long exponent = 0;
    friend bool operator==(const ExactDecimal&, const ExactDecimal&) = default;
};
// Nothing for a text that textToNumber does not take, and for one whose
// exponent has more than nine digits (a zero aside): no value compared is so
// large or small.
std::optional<ExactDecimal> exactDecimal(std::string_view text, std::string_view separator);

// Text-to-integer: blanks, sign, decimal digits or a hexadecimal prefix
// ("$", "x", "X", "0x", "0X") with at most eight significant digits; nothing
// may follow. 2^31 and above give the negative integer with the same bits.
// Throws ConversionError "'<text>' is not a valid integer value".
std::int32_t textToInt(std::string_view text);
// The same rule without the exception.
std::optional<std::int32_t> tryTextToInt(std::string_view text);

// Upper-case hexadecimal of the unsigned 32-bit value, padded with "0" to
// minWidth, never cut.
std::string hexText(std::uint32_t value, int minWidth);

// The values' hexTexts, one blank between two: "80D8 A620 9850".
template <class Values>
std::string hexTexts(const Values& values, int minWidth)
{
    std::string out;
    for (const auto value : values) {
        if (!out.empty())
            out += ' ';
        out += hexText(value, minWidth);
    }
    return out;
}

// Decimal text: "-" for negatives, no leading zeros.
std::string intToText(std::int64_t value);

// The text with A to Z made a to z; every other byte, UTF-8 included, as it is.
std::string lowerCase(std::string_view text);
// The text with a to z made A to Z; every other byte as it is.
std::string upperCase(std::string_view text);

// The text the default error report shows: the message with "." appended when
// its last character sorts after ".".
std::string errorReportText(std::string_view message);

} // namespace qvlk
