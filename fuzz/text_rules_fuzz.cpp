// The text rules against the reference grammar, and their round trips:
// number -> text -> number keeps 15 digits, hexadecimal text -> integer gives
// back the bits, decimal text -> integer gives back the value.

#include "fuzz_check.h"
#include "platform/conversions.h"
#include "reference_grammar.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>

using namespace qvlk;
using namespace qvlk::fuzz;

namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The failure message quotes the whole text; what() ends at a NUL in it.
bool namesText(const ConversionError& e, std::string_view text, std::string_view kind)
{
    // A text without a NUL makes find give npos, so the whole message is compared. The text "1",
    // NUL, "x" cuts the expected message to '1 with its opening quote.
    const std::string expected = "'" + std::string(text) + "' is not a valid " + std::string(kind) + " value";
    return std::string_view(e.what()) == std::string_view(expected).substr(0, expected.find('\0'));
}

void checkTextToNumber(std::string_view text, std::string_view separator)
{
    const NumberReading ref = referenceNumber(text, separator);
    std::optional<double> got;
    try {
        got = textToNumber(text, separator);
    } catch (const ConversionError& e) {
        // A rejection checks only the wording here. Whether it was right is decided by the switch
        // below, where got is still empty.
        FUZZ_CHECK(namesText(e, text, "floating point"), e.what());
    }
    const std::string detail = quoted(text) + " sep " + quoted(separator) + " ref " + ref.spelled;
    switch (ref.kind) {
    case NumberReading::Kind::Rejected:
    // The macro evaluates its detail only when the condition fails, so *got is read here only when
    // got holds a number.
    case NumberReading::Kind::OutOfRange: FUZZ_CHECK(!got, detail + " accepted as " + numberToText(*got, ".")); break;
    case NumberReading::Kind::Value:
        FUZZ_CHECK(got, detail + " rejected");
        // The sign bit is compared as well because -0.0 == 0.0 holds: "-0" read as plain zero
        // would pass the first test alone.
        FUZZ_CHECK(*got == ref.value && std::signbit(*got) == std::signbit(ref.value),
                   detail + " read as " + numberToText(*got, "."));
        break;
    case NumberReading::Kind::Underflow:
        // Below the smallest number: the nearest subnormal or a signed zero.
        FUZZ_CHECK(got, detail + " rejected");
        FUZZ_CHECK((*got == ref.value || *got == 0) && std::signbit(*got) == std::signbit(ref.value),
                   detail + " read as " + numberToText(*got, "."));
        break;
    }
}

void checkTextToInt(std::string_view text)
{
    const std::optional<std::int32_t> ref = referenceInt(text);
    const std::optional<std::int32_t> got = tryTextToInt(text);
    FUZZ_CHECK(ref == got, quoted(text) + " ref " + (ref ? intToText(*ref) : "rejected") + " rule " +
                               (got ? intToText(*got) : "rejected"));
    bool threw = false;
    try {
        // The "&& got" matters for a text that tryTextToInt rejects: value_or(0) alone would let
        // textToInt return 0 for it unnoticed.
        FUZZ_CHECK(textToInt(text) == got.value_or(0) && got, quoted(text));
    } catch (const ConversionError& e) {
        threw = true;
        FUZZ_CHECK(namesText(e, text, "integer"), e.what());
    }
    FUZZ_CHECK(threw == !got, quoted(text));
}

enum class Shape { Fixed, Scientific, Neither };

// -?(0|[1-9][0-9]*)(S[0-9]*[1-9])? is fixed, -?[1-9](S[0-9]*[1-9])?E-?[1-9][0-9]* scientific.
Shape shapeOf(std::string_view t)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (t.starts_with('-'))
        t.remove_prefix(1);
    if (t.empty() || !digit(t[0]))
        return Shape::Neither;
    std::size_t i = 1;
    // A leading 0 takes no more integer digits, so "01" stops at its second character and ends as
    // Neither.
    if (t[0] != '0')
        while (i < t.size() && digit(t[i]))
            ++i;
    const std::size_t integerDigits = i;
    if (i < t.size() && t[i] == 'S') {
        const std::size_t from = ++i;
        while (i < t.size() && digit(t[i]))
            ++i;
        // Refuses a separator with nothing after it, "1S", and a trailing zero, "1S50".
        if (i == from || t[i - 1] == '0')
            return Shape::Neither;
    }
    if (i == t.size())
        return Shape::Fixed;
    // The mantissa needs exactly one nonzero integer digit: "12E-5" and "0S5E-7" are both Neither.
    if (t[i] != 'E' || integerDigits != 1 || t[0] == '0')
        return Shape::Neither;
    ++i;
    if (i < t.size() && t[i] == '-')
        ++i;
    // An exponent may not start with 0, so "1E-05" fails here. A plus sign gets past this test but
    // stops the digit loop, so "1E+5" is Neither too.
    if (i == t.size() || t[i] == '0')
        return Shape::Neither;
    while (i < t.size() && digit(t[i]))
        ++i;
    return i == t.size() ? Shape::Scientific : Shape::Neither;
}

void checkNumberRoundTrip(double value, std::string_view separator)
{
    const std::string text = numberToText(value, separator);
    // NaN and the infinities are compared by their words and leave early, since the number grammar
    // has no letters but the exponent's and could not read them back.
    if (std::isnan(value)) {
        FUZZ_CHECK(text == "NAN", text);
        return;
    }
    if (std::isinf(value)) {
        FUZZ_CHECK(text == (value < 0 ? "-INF" : "INF"), text);
        return;
    }
    // The shape: fixed below 1E15 and from 0.0001 up, otherwise d.ddddE-x; at
    // most 15 significant digits, no trailing zero after the separator.
    std::string plain = text;
    // Putting one S for the separator lets shapeOf work on single characters even with the
    // two-byte separator. Only the first one is replaced, so a second would make the shape
    // Neither.
    if (const auto at = plain.find(separator); at != std::string::npos)
        plain.replace(at, separator.size(), "S");
    const Shape shape = shapeOf(plain);
    FUZZ_CHECK(shape != Shape::Neither, text);
    const bool fixed = shape == Shape::Fixed;
    int significant = 0;
    bool leading = true;
    // Zeros before the first nonzero digit don't count and the exponent is cut off: "0S00123" has
    // 3 significant digits, "1S5E-7" has 2.
    for (const char c : plain.substr(0, plain.find('E'))) {
        if (c >= '1' && c <= '9')
            leading = false;
        if (!leading && c >= '0' && c <= '9')
            ++significant;
    }
    FUZZ_CHECK(significant <= 15, text);

    std::optional<double> back;
    try {
        back = textToNumber(text, separator);
    } catch (const ConversionError&) {
    }
    // The largest double, 1.7976931348623157E308, becomes 1.79769313486232E308 at 15 digits, which
    // is out of range when read back.
    if (!back) {
        // Only the largest numbers round up past the largest double at 15 digits.
        FUZZ_CHECK(std::fabs(value) > 1.7976931348623e308 && text.ends_with("E308"), text);
        return;
    }
    // The double itself may change, but its text may not: 0.30000000000000004 is written as 0.3,
    // and the 0.3 read back must give the same text.
    FUZZ_CHECK(numberToText(*back, separator) == text, text + " read back as " + numberToText(*back, separator));
    // Subnormals carry fewer significant bits, so the relative bound below does not hold for them;
    // zero is left out here as well.
    if (std::fabs(value) >= DBL_MIN) {
        // Half a unit of the 15th digit, the first rounding at the 18th, and the
        // reading's rounding to the nearest double.
        FUZZ_CHECK(std::fabs(*back - value) <= std::fabs(value) * (5e-15 + 5e-18 + DBL_EPSILON / 2) * 1.0000001, text);
        // The shape follows the rounded number, not the original: 999999999999999.875 is below
        // 1E15 but rounds to 1E15 at 15 digits, so the number read back decides.
        const double magnitude = std::fabs(*back);
        FUZZ_CHECK(fixed == (magnitude >= 0.0001 && magnitude < 1e15), text);
    }
}

void checkHexRoundTrip(std::uint32_t value, int minWidth)
{
    const std::string text = hexText(value, minWidth);
    FUZZ_CHECK(!text.empty() && text.find_first_not_of("0123456789ABCDEF") == std::string::npos, text);
    // A leading zero is allowed only as padding up to exactly minWidth, or as the single digit 0:
    // 0xFF at width 4 is "00FF", at width 0 "FF".
    FUZZ_CHECK(static_cast<int>(text.size()) >= minWidth &&
                   (text.size() == 1 || text.front() != '0' || static_cast<int>(text.size()) == minWidth),
               text);
    // The "$" selects the hexadecimal reading, which keeps all 32 bits: FFFFFFFF comes back as -1.
    // The decimal check after it takes the same bits as a signed value, so 80000000 also tries
    // -2147483648.
    FUZZ_CHECK(textToInt("$" + text) == static_cast<std::int32_t>(value), text);
    FUZZ_CHECK(textToInt(intToText(static_cast<std::int32_t>(value))) == static_cast<std::int32_t>(value),
               intToText(static_cast<std::int32_t>(value)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string_view separator = separatorFor(in.ConsumeIntegral<std::uint8_t>());
    const double value = in.ConsumeFloatingPoint<double>();
    std::uint64_t bits = 0;
    // The copy needs all eight bytes, and ConsumeBytes returns fewer when the input runs short;
    // bits then stays 0 and fromBits is 0.
    if (in.remaining_bytes() >= 8) {
        const auto raw = in.ConsumeBytes<std::uint8_t>(8);
        std::memcpy(&bits, raw.data(), 8);
    }
    // ConsumeFloatingPoint gives finite numbers only, so the raw bit pattern is what brings NaN,
    // the infinities and many subnormals to the round trip.
    double fromBits = 0;
    std::memcpy(&fromBits, &bits, 8);
    const std::uint32_t word = in.ConsumeIntegral<std::uint32_t>();
    const int width = in.ConsumeIntegralInRange<int>(0, 12);
    // Takes whatever is left, so it must come after the other draws.
    const std::string text = in.ConsumeRemainingBytesAsString();

    checkTextToNumber(text, separator);
    checkTextToInt(text);
    checkNumberRoundTrip(value, separator);
    checkNumberRoundTrip(fromBits, separator);
    checkHexRoundTrip(word, width);
    return 0;
}
