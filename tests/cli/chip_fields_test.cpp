// The chip's fields as chip write takes them: list fields by the number their
// items carry, with or without the unit, or by the item's own text; flags by
// on and off. Checked before anything is sent.

#include "cli/chip_fields.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace qvlk::cli {
namespace {

// One value given to one list option. The position counts the list's items from 0: loads rise from
// 8.5 pF in steps of 0.5, so 9 is at 1 and 12.5 at 8.
struct ChipValueCase {
    const char* option;
    const char* text;
    // Not looked at in refused rows, where the test returns before comparing lists.
    ChipList list;
    int position; // -1: refused
};

// These rows have no name generator, so the option and text printed here are what tells a failing
// row from the others.
void PrintTo(const ChipValueCase& c, std::ostream* os) { *os << "--" << c.option << " '" << c.text << "'"; }

class ChipListValues : public ::testing::TestWithParam<ChipValueCase> {};

TEST_P(ChipListValues, TakeTheNumberTheUnitAndTheItemText)
{
    const ChipValueCase& c = GetParam();
    // The result holds either a refusal message or the checked request, never both, so the test
    // picks the alternative before reading it.
    const auto checked = checkChipValues({{c.option, c.text}});
    if (c.position < 0) {
        ASSERT_TRUE(std::holds_alternative<std::string>(checked));
        EXPECT_NE(std::get<std::string>(checked).find("is not one of"), std::string::npos)
            << std::get<std::string>(checked);
        return;
    }
    // The streamed std::get runs only when the assertion fails and the message is the one held;
    // run on success it would throw.
    ASSERT_TRUE(std::holds_alternative<ChipRequest>(checked)) << std::get<std::string>(checked);
    // Compares the whole map, so a value that also set another list would fail.
    EXPECT_EQ(std::get<ChipRequest>(checked).lists, (std::map<ChipList, int>{{c.list, c.position}}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Lists, ChipListValues, ::testing::Values(
    ChipValueCase{"band", "915", ChipList::Band, 3},
    ChipValueCase{"band", "915MHz", ChipList::Band, 3},
    ChipValueCase{"band", "433频段", ChipList::Band, 1},
    ChipValueCase{"band", "434", ChipList::Band, -1},
    ChipValueCase{"load", "12.5", ChipList::LoadCapacitance, 8},
    ChipValueCase{"load", "12.50 pF", ChipList::LoadCapacitance, 8},
    ChipValueCase{"load", "9", ChipList::LoadCapacitance, 1},
    ChipValueCase{"load", "负载电容12.5pF", ChipList::LoadCapacitance, 8},
    ChipValueCase{"load", "12.25", ChipList::LoadCapacitance, -1},
    ChipValueCase{"clock-output", "1.66", ChipList::ClockOutput, 2},
    ChipValueCase{"clock-output", "10MHZ", ChipList::ClockOutput, 7},
    ChipValueCase{"deviation", "90kHz", ChipList::Deviation, 2},
    ChipValueCase{"deviation", "15", ChipList::Deviation, -1},
    ChipValueCase{"output-power", "-6 dBm", ChipList::OutputPower, 2},
    ChipValueCase{"output-power", "6", ChipList::OutputPower, -1},
    ChipValueCase{"low-voltage", "2.5V", ChipList::LowVoltage, 3},
    ChipValueCase{"low-voltage", "3.0", ChipList::LowVoltage, -1},
    ChipValueCase{"low-voltage", "", ChipList::LowVoltage, -1}));
// clang-format on

TEST(ChipValues, RefusalNamesEveryValueTheFieldTakes)
{
    const auto checked = checkChipValues({{"low-voltage", "3.0"}});
    ASSERT_TRUE(std::holds_alternative<std::string>(checked));
    // The exact text is compared: the option, the value as typed, the items in list order without
    // units, and the unit once at the end.
    EXPECT_EQ(std::get<std::string>(checked),
              "--low-voltage: '3.0' is not one of 2.2, 2.3, 2.4, 2.5, 2.6, 2.7, 2.8 (V)");
}

TEST(ChipValues, FlagsTakeOnAndOffInTheirSpellings)
{
    // Four spellings in mixed case: words, a digit, and both yes and False.
    const auto checked = checkChipValues({{"ook", "ON"}, {"ms", "0"}, {"a1", "yes"}, {"dwc", "False"}});
    ASSERT_TRUE(std::holds_alternative<ChipRequest>(checked)) << std::get<std::string>(checked);
    ChipFields fields;
    // Set beforehand so that the 0 has something to clear; otherwise the check on ms could not
    // tell an applied flag from an ignored one.
    fields.ms = true;
    applyChipRequest(fields, std::get<ChipRequest>(checked));
    EXPECT_TRUE(fields.ook);
    EXPECT_FALSE(fields.ms);
    EXPECT_TRUE(fields.a1);
    EXPECT_FALSE(fields.dwc);
    // A value that was accepted would make std::get throw, which also fails the test.
    EXPECT_EQ(std::get<std::string>(checkChipValues({{"ook", "maybe"}})), "--ook: 'maybe' is not on or off");
}

} // namespace
} // namespace qvlk::cli
