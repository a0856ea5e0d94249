/*
 * Pins the rules for turning numbers into text and back: fifteen significant digits for floating
 * point, the accepted and refused spellings of numbers and integers, fixed-width hexadecimal, and
 * the full stop put after an error message. Most groups are tables, where a case struct, its
 * PrintTo and one parameterised body serve many rows, so a new rule usually needs just a new row.
 * Reading is checked through two entry points that must agree, one that throws ConversionError and
 * one that gives an empty optional. Round-trip tests then tie the writing side to the reading
 * side. The tests share no mutable state and may run in any order.
 */
#include "platform/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qvlk {
namespace {

// U+066B ARABIC DECIMAL SEPARATOR: two bytes in UTF-8.
const std::string kArabicSeparator = "\xD9\xAB";

// ------------------------------------------------------------ number to text

struct NumberTextCase {
    // Long double with L literals, because some rows differ by less than a double can hold:
    // 1.2345678901234549 and 1.234567890123454999 are about 1E-16 apart, while doubles near 1 are
    // about 2.2E-16 apart, yet the two must round differently.
    long double value;
    // A string and not a char, since a separator may take more than one byte.
    const char* separator;
    const char* text;
};

// Googletest finds this by argument-dependent lookup when it names a failing row. Without it the
// struct would be shown as raw bytes, which for the pointer members are just addresses.
void PrintTo(const NumberTextCase& c, std::ostream* os) { *os << "expect \"" << c.text << '"'; }

class NumberToText : public ::testing::TestWithParam<NumberTextCase> {};

// The value is rounded to fifteen digits first, and the notation follows from the rounded value:
// plain from 0.0001 up to below 1E15, an exponent outside that. So 999999999999999.5 becomes 1E15,
// while 999999999999999.4 stays plain. Zero is plain too and loses its sign.
TEST_P(NumberToText, GivesText)
{
    const NumberTextCase& c = GetParam();
    EXPECT_EQ(numberToText(c.value, c.separator), c.text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Examples, NumberToText, ::testing::Values(
    NumberTextCase{433.92L, ".", "433.92"},
    NumberTextCase{430.0L, ".", "430"},
    NumberTextCase{0.00001L, ".", "1E-5"},
    NumberTextCase{static_cast<long double>(433.92), ".", "433.92"},  // a double's tail is below digit 15
    NumberTextCase{static_cast<long double>(0.00001), ".", "1E-5"},
    NumberTextCase{0.0L, ".", "0"},
    NumberTextCase{-0.0L, ".", "0"},
    NumberTextCase{1.0L, ".", "1"},
    NumberTextCase{100.0L, ".", "100"},
    NumberTextCase{0.00123L, ".", "0.00123"}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(SignificantDigits, NumberToText, ::testing::Values(
    NumberTextCase{1.23456789012345L, ".", "1.23456789012345"},
    NumberTextCase{1.234567890123456L, ".", "1.23456789012346"},
    NumberTextCase{1.234567890123454L, ".", "1.23456789012345"},
    NumberTextCase{123456789012345.0L, ".", "123456789012345"},
    NumberTextCase{1234567890123.456L, ".", "1234567890123.46"},
    // Half up at digit 15 of the 18-digit value: ...4549 stays down, while
    // ...454999 is first brought to ...45500 and then goes up.
    NumberTextCase{1.2345678901234549L, ".", "1.23456789012345"},
    NumberTextCase{1.234567890123454999L, ".", "1.23456789012346"},
    NumberTextCase{1.234567890123455L, ".", "1.23456789012346"}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(RoundingCarry, NumberToText, ::testing::Values(
    NumberTextCase{9.999999999999999L, ".", "10"},
    NumberTextCase{0.9999999999999999L, ".", "1"},
    NumberTextCase{1.999999999999999L, ".", "2"},
    NumberTextCase{12.99999999999999L, ".", "13"},
    NumberTextCase{9.99999999999999L, ".", "9.99999999999999"}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(NotationThresholds, NumberToText, ::testing::Values(
    NumberTextCase{0.0001L, ".", "0.0001"},
    NumberTextCase{0.00012345L, ".", "0.00012345"},
    NumberTextCase{0.0000999999L, ".", "9.99999E-5"},
    NumberTextCase{0.0000999999999999999L, ".", "9.99999999999999E-5"},  // fifteen nines
    NumberTextCase{0.00009999999999999999L, ".", "0.0001"},  // sixteen: rounds up to the threshold
    NumberTextCase{999999999999999.0L, ".", "999999999999999"},
    NumberTextCase{999999999999999.4L, ".", "999999999999999"},
    NumberTextCase{999999999999999.5L, ".", "1E15"},  // rounds up past the threshold
    NumberTextCase{1e15L, ".", "1E15"},
    NumberTextCase{1234567890123456.0L, ".", "1.23456789012346E15"},
    NumberTextCase{1.5e20L, ".", "1.5E20"},
    NumberTextCase{1e100L, ".", "1E100"},
    NumberTextCase{1.2345e-10L, ".", "1.2345E-10"},
    NumberTextCase{1e-300L, ".", "1E-300"}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Negatives, NumberToText, ::testing::Values(
    NumberTextCase{-433.92L, ".", "-433.92"},
    NumberTextCase{-0.00001L, ".", "-1E-5"},
    NumberTextCase{-9.999999999999999L, ".", "-10"},
    NumberTextCase{-2.5e18L, ".", "-2.5E18"},
    NumberTextCase{-0.5L, ".", "-0.5"}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Separators, NumberToText, ::testing::Values(
    NumberTextCase{433.92L, ",", "433,92"},
    NumberTextCase{430.0L, ",", "430"},
    NumberTextCase{0.0001L, ",", "0,0001"},
    NumberTextCase{1.5e20L, ",", "1,5E20"},
    NumberTextCase{1e20L, ",", "1E20"},
    NumberTextCase{433.92L, "\xD9\xAB", "433\xD9\xAB" "92"},
    NumberTextCase{-2.5e-7L, "\xD9\xAB", "-2\xD9\xAB" "5E-7"}));
// clang-format on

TEST(NumberToTextRule, ValuesAgreeingToFifteenDigitsGiveTheSameText)
{
    // Eighteen digits are written here, and the final 1 lies beyond the fifteenth, so it drops
    // out.
    EXPECT_EQ(numberToText(433.920000000000001L, "."), numberToText(433.92L, "."));
    // The same closeness from below needs a carry: the run of nines rounds up to 433.920000000000,
    // and the trailing zeros are then dropped.
    EXPECT_EQ(numberToText(433.919999999999999L, "."), "433.92");
}

// ------------------------------------------------------------ text to number

struct NumberReadCase {
    const char* text;
    const char* separator;
    // Compared exactly, with no tolerance: the text must give the very double that the compiler
    // makes of the literal. The long 0.1000000000000000055... row therefore has to land on 0.1
    // itself.
    double value;
};

void PrintTo(const NumberReadCase& c, std::ostream* os) { *os << '"' << c.text << "\" with \"" << c.separator << '"'; }

class TextToNumberAccepts : public ::testing::TestWithParam<NumberReadCase> {};

// Blanks around the number are accepted, and digits may be missing on either side of the separator
// or on both, so a lone separator reads as zero.
TEST_P(TextToNumberAccepts, GivesValue)
{
    const NumberReadCase& c = GetParam();
    const double value = textToNumber(c.text, c.separator);
    EXPECT_EQ(value, c.value);
    // Negative zero equals zero under ==, so the check above would let a lost sign pass. The rows
    // "-." and "-1e-400" depend on this line.
    EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    // An empty optional is unequal to any double, so this also fails when the non-throwing form
    // refuses the text.
    EXPECT_EQ(tryTextToNumber(c.text, c.separator), c.value);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, TextToNumberAccepts, ::testing::Values(
    NumberReadCase{"433.92", ".", 433.92},
    NumberReadCase{"1E-5", ".", 1e-5},
    NumberReadCase{"1e-5", ".", 1e-5},
    NumberReadCase{".", ".", 0.0},
    NumberReadCase{"-.", ".", -0.0},
    NumberReadCase{"5.", ".", 5.0},
    NumberReadCase{".25", ".", 0.25},
    NumberReadCase{"  12.5  ", ".", 12.5},
    NumberReadCase{"-.5", ".", -0.5},
    NumberReadCase{"+3", ".", 3.0},
    NumberReadCase{"007", ".", 7.0},
    NumberReadCase{"1e+2", ".", 100.0},
    NumberReadCase{"2.5E3", ".", 2500.0},
    NumberReadCase{"-1.5e-3", ".", -0.0015},
    NumberReadCase{"1,5", ",", 1.5},
    NumberReadCase{"1\xD9\xAB" "5", "\xD9\xAB", 1.5},
    NumberReadCase{"0.1000000000000000055511151231257827", ".", 0.1},
    NumberReadCase{"1e-400", ".", 0.0},    // too small to hold: zero
    NumberReadCase{"-1e-400", ".", -0.0},
    NumberReadCase{"0.00000e9999", ".", 0.0},
    NumberReadCase{"1.7976931348623157e308", ".", std::numeric_limits<double>::max()}));
// clang-format on

struct NumberRejectCase {
    const char* text;
    // Part of the verdict, not just decoration: "1,5" is refused with a point as separator but
    // accepted with a comma.
    const char* separator;
};

void PrintTo(const NumberRejectCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" with \"" << c.separator << '"';
}

class TextToNumberRejects : public ::testing::TestWithParam<NumberRejectCase> {};

// The two ends of the range are treated differently: "1e400" is too large and is refused, while
// the accepted row "1e-400" quietly becomes zero.
TEST_P(TextToNumberRejects, NamesTheWholeText)
{
    const NumberRejectCase& c = GetParam();
    EXPECT_EQ(tryTextToNumber(c.text, c.separator), std::nullopt);
    try {
        textToNumber(c.text, c.separator);
        // FAIL records the failure and returns from the test body. By default it throws nothing,
        // so the handler below does not swallow it.
        FAIL() << "accepted";
    } catch (const ConversionError& e) {
        // The text is quoted as it was given, even when empty, which yields '' at the start of the
        // message. It is made a std::string first because two C strings cannot be joined with +.
        EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid floating point value");
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, TextToNumberRejects, ::testing::Values(
    NumberRejectCase{"", "."},
    NumberRejectCase{"   ", "."},
    NumberRejectCase{"abc", "."},
    NumberRejectCase{"-", "."},
    NumberRejectCase{"+", "."},
    NumberRejectCase{"1e", "."},
    NumberRejectCase{"1e+", "."},
    NumberRejectCase{"e5", "."},
    NumberRejectCase{"1 2", "."},
    NumberRejectCase{"1,5", "."},
    NumberRejectCase{"1.5", ","},
    NumberRejectCase{"1.2.3", "."},
    NumberRejectCase{"--1", "."},
    NumberRejectCase{"- 1", "."},
    NumberRejectCase{"\t1", "."},
    NumberRejectCase{"0x10", "."},
    NumberRejectCase{"12MHz", "."},
    NumberRejectCase{"1e400", "."},
    NumberRejectCase{"-1e400", "."},
    NumberRejectCase{"1\xD9", "\xD9\xAB"}));  // half a separator
// clang-format on

TEST(TextToNumberRule, MessageKeepsBlanksAndHasNoFullStop)
{
    // The blank between the digits is what makes this text invalid; the outer ones would be
    // accepted around a good number. All three must still appear in the message. The full stop is
    // left out because errorReportText adds it when the message is shown.
    try {
        textToNumber(" 1 2 ", ".");
        FAIL() << "accepted";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "' 1 2 ' is not a valid floating point value");
    }
}

// Texts are compared, not values, because textToNumber gives a double, and 433.92L changes
// slightly in its far digits when narrowed. A double keeps any fifteen significant decimal digits
// within its normal range, so the second text must match the first.
TEST(TextToNumberRule, ReadsBackEveryShownText)
{
    for (long double v : {433.92L, 0.00001L, 1e15L, -2.5e-7L, 929.2725L, 123456789012345.0L}) {
        // Writing and reading must use the same separator: "433,92" would be refused if read with
        // a point.
        for (const std::string& sep : {std::string("."), std::string(","), kArabicSeparator}) {
            const std::string text = numberToText(v, sep);
            EXPECT_EQ(numberToText(textToNumber(text, sep), sep), text) << text;
        }
    }
}

// ------------------------------------------------------------ text to integer

struct IntReadCase {
    const char* text;
    // Hexadecimal is taken as a 32-bit pattern and the sign is applied afterwards, wrapping:
    // $FFFFFFFF is -1, so -$FFFFFFFF is 1, and -$80000000 is the minimum again. Decimal is held to
    // the signed range instead, so 2147483648 is refused although $80000000 is accepted.
    std::int32_t value;
};

void PrintTo(const IntReadCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class TextToIntAccepts : public ::testing::TestWithParam<IntReadCase> {};

TEST_P(TextToIntAccepts, GivesValue)
{
    const IntReadCase& c = GetParam();
    EXPECT_EQ(textToInt(c.text), c.value);
    EXPECT_EQ(tryTextToInt(c.text), c.value);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Hexadecimal, TextToIntAccepts, ::testing::Values(
    IntReadCase{"$0", 0},
    IntReadCase{"$0ABCD", 0xABCD},
    IntReadCase{"$abcd", 0xABCD},
    IntReadCase{"$0aBcD", 0xABCD},
    IntReadCase{"x1F", 31},
    IntReadCase{"X1f", 31},
    IntReadCase{"0x1F", 31},
    IntReadCase{"0X1f", 31},
    IntReadCase{"  $10", 16},
    IntReadCase{"-$10", -16},
    IntReadCase{"+$10", 16},
    IntReadCase{"$12345678", 0x12345678},
    IntReadCase{"$7FFFFFFF", std::numeric_limits<std::int32_t>::max()},
    IntReadCase{"$80000000", std::numeric_limits<std::int32_t>::min()},
    IntReadCase{"$FFFFFFFF", -1},
    IntReadCase{"$00000000FFFFFFFF", -1},  // leading zeros are not significant
    IntReadCase{"$0000000000000000", 0},
    IntReadCase{"-$80000000", std::numeric_limits<std::int32_t>::min()},
    IntReadCase{"-$FFFFFFFF", 1}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Decimal, TextToIntAccepts, ::testing::Values(
    IntReadCase{"0", 0},
    IntReadCase{"123", 123},
    IntReadCase{"-123", -123},
    IntReadCase{"+7", 7},
    IntReadCase{"007", 7},
    IntReadCase{"   42", 42},
    IntReadCase{"2147483647", std::numeric_limits<std::int32_t>::max()},
    IntReadCase{"-2147483648", std::numeric_limits<std::int32_t>::min()},
    IntReadCase{"00000000002147483647", std::numeric_limits<std::int32_t>::max()}));
// clang-format on

class TextToIntRejects : public ::testing::TestWithParam<const char*> {};

// Blanks are treated more strictly than in textToNumber: they may lead, as in "   42", but "12 "
// is refused. The sign must stand before the hexadecimal prefix, so "-$10" reads and "$-1" does
// not.
TEST_P(TextToIntRejects, NamesTheWholeText)
{
    const std::string text = GetParam();
    EXPECT_EQ(tryTextToInt(text), std::nullopt);
    try {
        textToInt(text);
        FAIL() << "accepted";
    } catch (const ConversionError& e) {
        EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, TextToIntRejects, ::testing::Values(
    "", " ", "$", "x", "0x", "-", "$-1", "- 5", "$G", "$1G", "$ 1",
    "$123456789",           // nine significant digits
    "$100000000",
    "$1 ", "12 ", "$FFFFFFFF ",  // nothing may follow, not even a blank
    "2147483648", "-2147483649", "99999999999999999999",
    "1.5", "1e3", "0$1", "\t1"));
// clang-format on

// ------------------------------------------------------------ hexadecimal and decimal text

TEST(HexText, PadsToTheMinimumWidthAndNeverCuts)
{
    EXPECT_EQ(hexText(255, 2), "FF");
    EXPECT_EQ(hexText(5, 4), "0005");
    EXPECT_EQ(hexText(0, 4), "0000");
    // Width zero still yields one digit, so a zero never turns into an empty text.
    EXPECT_EQ(hexText(0, 0), "0");
    EXPECT_EQ(hexText(0xab, 1), "AB");
    EXPECT_EQ(hexText(0x1234ABCD, 2), "1234ABCD");
    EXPECT_EQ(hexText(0xFFFFFFFFu, 4), "FFFFFFFF");
    EXPECT_EQ(hexText(0x80D8, 8), "000080D8");
}

TEST(HexText, ReadsBackThroughTheIntegerRule)
{
    // The "$" makes textToInt read hexadecimal; a bare "0620" would be taken as decimal 620. From
    // 0x80000000 up the result is negative, and the cast to unsigned brings the original back:
    // 0xFFFFFFFF reads as -1 and becomes 0xFFFFFFFF again.
    for (std::uint32_t v : {0u, 0x620u, 0x80000000u, 0xFFFFFFFFu})
        EXPECT_EQ(static_cast<std::uint32_t>(textToInt(std::string("$").append(hexText(v, 4)))), v);
}

TEST(HexTexts, JoinsWithOneBlankAndPadsEach)
{
    EXPECT_EQ(hexTexts(std::vector<std::uint16_t>{0x80D8, 0x620, 0}, 4), "80D8 0620 0000");
    // Bytes must come out as numbers, although a uint8_t sent to a stream would print as a
    // character.
    EXPECT_EQ(hexTexts(std::vector<std::uint8_t>{0x13, 1, 0xFF}, 2), "13 01 FF");
    EXPECT_EQ(hexTexts(std::vector<std::uint8_t>{}, 2), "");
}

TEST(LowerCase, ChangesOnlyAsciiLetters)
{
    EXPECT_EQ(lowerCase("EVEN 9600BPS -6dBm"), "even 9600bps -6dbm");
    // Bytes of UTF-8 stay as they are, whatever a C library locale would make of them.
    EXPECT_EQ(lowerCase("\xC3\x89\xE4\xBF\x9D \xC3\xA9"), "\xC3\x89\xE4\xBF\x9D \xC3\xA9");
}

TEST(IntToText, PlainDecimal)
{
    EXPECT_EQ(intToText(0), "0");
    EXPECT_EQ(intToText(1568), "1568");
    EXPECT_EQ(intToText(-5), "-5");
    // The minimum has no positive counterpart in 64 bits, so negating it before taking its digits
    // would overflow.
    EXPECT_EQ(intToText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(intToText(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
}

// ------------------------------------------------------------ default error report

struct ReportCase {
    const char* message;
    const char* shown;
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << '"' << c.message << '"'; }

class ErrorReportText : public ::testing::TestWithParam<ReportCase> {};

// Just the last byte decides, compared with '.', and an empty message stays empty. The comparison
// has to be unsigned: the closing byte of a UTF-8 character is 0x80 or more, and as a signed char
// it would be negative, sort before '.' and get no full stop.
TEST_P(ErrorReportText, AppendsAFullStopAfterCharactersSortingAfterIt)
{
    EXPECT_EQ(errorReportText(GetParam().message), GetParam().shown);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Messages, ErrorReportText, ::testing::Values(
    ReportCase{"'abc' is not a valid floating point value", "'abc' is not a valid floating point value."},
    ReportCase{"'' is not a valid integer value", "'' is not a valid integer value."},
    ReportCase{"", ""},
    ReportCase{"done.", "done."},
    ReportCase{"Write failure!", "Write failure!"},  // '!' sorts before '.'
    ReportCase{"value -", "value -"},
    ReportCase{"a,", "a,"},
    ReportCase{"1/2", "1/2."},                       // '/' sorts just after '.'
    ReportCase{"ends in 0", "ends in 0."},
    ReportCase{"quoted'", "quoted'"},
    ReportCase{"错误", "错误."}));
// clang-format on

} // namespace
} // namespace qvlk
