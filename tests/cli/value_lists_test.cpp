// The values of the list options as the help, the manual page and the bash
// completion name them, filled in from the lists' tables.

#include "cli/value_lists.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qvlk::cli {
namespace {

struct DescriptionCase {
    const char* name;
    std::vector<std::string> values;
    bool numbers;
    const char* described;
};

void PrintTo(const DescriptionCase& c, std::ostream* os) { *os << c.name; }

class ValuesDescription : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(ValuesDescription, NamesEachValueOrEndsOfEvenSteps)
{
    const DescriptionCase& c = GetParam();
    EXPECT_EQ(valuesDescription(c.values, c.numbers), c.described);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Lists, ValuesDescription, ::testing::Values(
    DescriptionCase{"one", {"9600"}, true, "9600"},
    DescriptionCase{"two", {"1", "2"}, true, "1 or 2"},
    DescriptionCase{"words", {"none", "odd", "even"}, false, "none, odd or even"},
    DescriptionCase{"uneven", {"400", "340", "270", "200", "134", "67"}, true, "400, 340, 270, 200, 134 or 67"},
    DescriptionCase{"seven_even_steps", {"1", "2", "3", "4", "5", "6", "7"}, true, "1, 2, 3, 4, 5, 6 or 7"},
    DescriptionCase{"eight_doubling", {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400"}, true,
                    "300, 600, 1200, 2400, 4800, 9600, 19200 or 38400"},
    DescriptionCase{"eight_up_in_halves", {"8.5", "9", "9.5", "10", "10.5", "11", "11.5", "12"}, true,
                    "8.5 to 12 in steps of 0.5"},
    DescriptionCase{"eight_down", {"0", "-3", "-6", "-9", "-12", "-15", "-18", "-21"}, true, "0, -3, ... -21"},
    DescriptionCase{"ten_down", {"0", "-3", "-6", "-9", "-12", "-15", "-18", "-21", "-24", "-27"}, true,
                    "0, -3, ... -27"},
    DescriptionCase{"one_step_off", {"15", "30", "45", "60", "75", "90", "105", "121"}, true,
                    "15, 30, 45, 60, 75, 90, 105 or 121"},
    DescriptionCase{"number_words_listed", {"5", "6", "7", "8", "9", "10", "11", "12"}, false,
                    "5, 6, 7, 8, 9, 10, 11 or 12"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(ValueLists, FillEveryPlaceholderAndLeaveTheRest)
{
    EXPECT_EQ(filledText("--band @band@; --stop-bits @stop-bits@.", TextKind::Plain, System::Posix),
              "--band 315, 433, 868 or 915; --stop-bits 1 or 2.");
    EXPECT_EQ(filledText("FILE may contain {port}, a@b is no list", TextKind::Plain, System::Windows),
              "FILE may contain {port}, a@b is no list");
    EXPECT_EQ(filledText(".BI \\-\\-power\n@power@.\n", TextKind::Roff, System::Posix),
              ".BI \\-\\-power\n0, \\-3, ... \\-21.\n");
}

TEST(ValueLists, RefuseAPlaceholderThatNamesNoListAndNoPiece)
{
    EXPECT_THROW(filledText("@output-power@", TextKind::Plain, System::Posix), std::invalid_argument);
    EXPECT_THROW(filledText("@frequency@", TextKind::Roff, System::Posix), std::invalid_argument);
    // A piece of the systems' texts misspelt in a text is refused, not left in it.
    EXPECT_THROW(filledText("@PORT_OPTIONS@", TextKind::Plain, System::Windows), std::invalid_argument);
}

// The cases are bash's: the chip's own values come before the patterns of
// every command, so chip write offers its lists and not the module's.
TEST(ValueLists, CompletionCasesPutTheChipsOwnListsFirst)
{
    const std::string cases = completionValueCases();
    const std::size_t chipLoad = cases.find("\"chip write --load\") echo \"8.5 9.0 9.5 10.0");
    const std::size_t load = cases.find("*\" --load\") echo \"8.5 9 9.5 10 ");
    ASSERT_NE(chipLoad, std::string::npos) << cases;
    ASSERT_NE(load, std::string::npos) << cases;
    EXPECT_LT(chipLoad, load);
    EXPECT_NE(cases.find("\"chip write --ebs\") echo \"on off\" ;;\n"), std::string::npos) << cases;
    EXPECT_EQ(cases.find('@'), std::string::npos);
}

} // namespace
} // namespace qvlk::cli
