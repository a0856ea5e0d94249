// The pieces the text reports are made of.

#include "cli/report_text.h"

#include <gtest/gtest.h>

namespace qvlk::cli {
namespace {

// Compares small text helpers with exact strings, covering empty lists and a label wider than its
// column.
TEST(Mismatches, NameEveryWordThatReadsOtherwiseInTheOrderGiven)
{
    // The entry gives the written word before the read one. B matches and is left out; C shows
    // that words are padded to four digits.
    EXPECT_EQ(mismatches({{"A", 0x9852, 0x9850}, {"B", 0x80D8, 0x80D8}, {"C", 0x0001, 0xFFFF}}),
              "A reads 9850 after writing 9852; C reads FFFF after writing 0001");
    EXPECT_EQ(mismatches({{"A", 0x9852, 0x9852}}), "");
    EXPECT_EQ(mismatches({}), "");
}

TEST(FlagsOn, JoinsTheNamesOrSaysNone)
{
    EXPECT_EQ(flagsOn({"ms", "ook"}), "ms ook");
    EXPECT_EQ(flagsOn({}), "none");
}

TEST(LabelledLine, ValuesBeginInOneColumnAndALongLabelIsKeptWholeBeforeABlank)
{
    // Label and colon fill 14 characters.
    EXPECT_EQ(labelledLine("band", "433 MHz"), "  band:         433 MHz\n");
    EXPECT_EQ(labelledLine("clock output", "1 MHz"), "  clock output: 1 MHz\n");
    EXPECT_EQ(labelledLine("a label too long for it", "x"), "  a label too long for it: x\n");
}

} // namespace
} // namespace qvlk::cli
