// What a typed frequency becomes: its word, the nearest frequency the module
// can hold, and whether the operator has to be asked.

#include "platform/conversions.h"
#include "setup/param_model.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace qvlk {
namespace {

struct EntryCase {
    const char* typed;
    int band;
    const char* separator;
    int F;
    const char* nearest;
    bool exact;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the case in a failure;
// without it the struct would be printed as raw bytes.
void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << '"' << c.typed << "\" in band " << c.band << " -> " << c.F << " \"" << c.nearest << '"';
}

class TypedFrequency : public ::testing::TestWithParam<EntryCase> {};

// The value is limited to the band, rounded to a step and written back as text. 929.27 in band 3
// gives 3902.67 steps, so 3903, whose text 929.2725 is another number and exact is false.
// Exactness compares numbers and not spelling: 433.920 is exact although the nearest text is
// 433.92.
TEST_P(TypedFrequency, GivesTheWordTheNearestTextAndWhetherToAsk)
{
    const EntryCase& c = GetParam();
    const FrequencyEntryResult entry = enterFrequency(c.typed, c.band, c.separator);
    EXPECT_EQ(entry.F, c.F);
    EXPECT_EQ(entry.nearest, c.nearest);
    EXPECT_EQ(entry.exact, c.exact);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Entries, TypedFrequency,
    ::testing::Values(EntryCase{"433.92", 1, ".", 1568, "433.92", true},
                      EntryCase{"433.9", 1, ".", 1560, "433.9", true},
                      EntryCase{"433.920", 1, ".", 1568, "433.92", true}, // trailing zero: same number
                      EntryCase{"433.921", 1, ".", 1568, "433.92", false},
                      EntryCase{"500", 1, ".", 3900, "439.75", false},
                      EntryCase{"300", 0, ".", 96, "310.24", false},
                      EntryCase{"929.27", 3, ".", 3903, "929.2725", false}, // the band's end lies between steps
                      EntryCase{"879.51", 2, ".", 3902, "879.51", true},
                      EntryCase{"433.92", -1, ".", 1568, "433.92", true}, // no band: the 433 band
                      EntryCase{"433,921", 1, ",", 1568, "433,92", false}));
// clang-format on

TEST(FrequencyEntryText, ThatIsNoNumberFailsWithTheConversionMessage)
{
    EXPECT_THROW(enterFrequency("abc", 1, "."), ConversionError);
    // The try block is needed to look at the message; FAIL is reached only when the comma was
    // accepted.
    try {
        enterFrequency("433,92", 1, ".");
        FAIL() << "a comma read as a number where the separator is a point";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'433,92' is not a valid floating point value");
    }
}

// The order is line feed first, the reverse of the usual pair, and the three parts are joined
// without added blanks, so a prefix has to bring its own.
TEST(ConfirmationMessage, PutsLineFeedThenCarriageReturnBeforeTheQuestion)
{
    EXPECT_EQ(confirmationMessage("模块最接近的频率是", "439.75", "使用这个设置吗？"),
              "模块最接近的频率是439.75\n\r使用这个设置吗？");
    EXPECT_EQ(confirmationMessage("The most close frequency is ", "929.2725", "Do you want to use it?"),
              "The most close frequency is 929.2725\n\rDo you want to use it?");
}

// The designed frequency is the one that gives the word 1568 in the 433 band.
TEST(DesignedFrequency, IsWrittenWithTheSeparatorInForce)
{
    EXPECT_EQ(designedFrequencyText("."), "433.92");
    EXPECT_EQ(designedFrequencyText(","), "433,92");
}

} // namespace
} // namespace qvlk
