// The names the option lists' values go by.

#include "setup/value_names.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace qvlk {
namespace {

// One spelling offered to one list. The same text can mean different things elsewhere, so the list
// is part of the case.
struct NameCase {
    OptionList list;
    const char* text;
    int position; // -1: refused
};

// The quotes make an empty text and leading blanks visible in a failure message.
void PrintTo(const NameCase& c, std::ostream* os) { *os << "'" << c.text << "'"; }

class ValueNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ValueNames, TakeNamesUnitsAndItemTexts)
{
    const NameCase& c = GetParam();
    // The number must match exactly and not merely as a double. Read as doubles,
    // "-6.0000000000000000001" would become -6 and "1e-400" would become 0, and both would wrongly
    // select a power, yet the table wants them refused.
    const auto position = positionOfName(c.list, c.text);
    // A refusal has to be an empty optional. A returned position of -1 would fail here, since it
    // would count as a value.
    if (c.position < 0)
        EXPECT_FALSE(position.has_value());
    else
        EXPECT_EQ(position, c.position);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Lists, ValueNames, ::testing::Values(
    NameCase{OptionList::Band, "433", 1},
    NameCase{OptionList::Band, "915MHz", 3},
    NameCase{OptionList::Band, "433波段", 1},
    NameCase{OptionList::Band, "434", -1},
    NameCase{OptionList::Capacitance, "12.5", 8},
    NameCase{OptionList::Capacitance, "12.50pF", 8},
    NameCase{OptionList::Capacitance, "8.5 PF", 0},
    NameCase{OptionList::Capacitance, "12.25", -1},
    NameCase{OptionList::Deviation, "+/-90kHz", 5},
    NameCase{OptionList::Deviation, "\xC2\xB1" "240 kHz", 15},
    NameCase{OptionList::Deviation, "90", 5},
    NameCase{OptionList::Power, "-6dBm", 2},
    NameCase{OptionList::Power, "-6", 2},
    NameCase{OptionList::Power, "6", -1},
    NameCase{OptionList::Bandwidth, "134kHz", 4},
    NameCase{OptionList::Baud, "19200", 6},
    NameCase{OptionList::Baud, "19.2kbps", 6},
    NameCase{OptionList::Baud, "9600bps", 5},
    NameCase{OptionList::Baud, "9600 bit/s", 5},
    NameCase{OptionList::DataBits, "9", 7},
    NameCase{OptionList::DataBits, " 保留", -1},
    NameCase{OptionList::Parity, "even", 3},
    NameCase{OptionList::Parity, "EVEN", 3},
    NameCase{OptionList::Parity, "保 留", -1},
    NameCase{OptionList::StopBits, "3", -1},
    NameCase{OptionList::Power, "", -1},
    // Numbers are taken when they are exactly a name, however spelt, and
    // refused when they are not, however little they differ.
    NameCase{OptionList::Power, "-6e0", 2},
    NameCase{OptionList::Power, "-0", 0},
    NameCase{OptionList::Power, "-0.0e-99999999999999999999", 0},
    NameCase{OptionList::Capacitance, "0.125e2pF", 8},
    NameCase{OptionList::Band, "4330E-1", 1},
    NameCase{OptionList::Power, "-6e-99999999999999999999", -1},
    NameCase{OptionList::Power, "1e-400", -1},
    NameCase{OptionList::Power, "-6.0000000000000000001", -1},
    NameCase{OptionList::Band, "433.0000000000000000001", -1},
    NameCase{OptionList::Capacitance, "12.5e99999999999999999999", -1}));
// clang-format on

TEST(ValueNames, ShowEveryListedValueByTheNameTheyTake)
{
    for (OptionList list : kOptionListsInFocusOrder)
        for (int position = 0; namesItem(list, position); ++position) {
            const std::string name = valueName(list, position);
            // Reserved items have an empty name, and an empty name cannot be looked up again, so
            // they are left out of the round trip. Data bits position 4 is one of them.
            if (!name.empty()) {
                EXPECT_EQ(positionOfName(list, name), position) << name;
            }
        }
}

TEST(ValueNames, AllowedNamesLeaveOutReservedItems)
{
    // The unit stands once, after the last name, and lists without a unit get no brackets.
    EXPECT_EQ(allowedNames(OptionList::Power), "0, -3, -6, -9, -12, -15, -18, -21 (dBm)");
    EXPECT_EQ(allowedNames(OptionList::DataBits), "5, 6, 7, 8, 9");
    EXPECT_EQ(allowedNames(OptionList::Parity), "none, odd, even");
    EXPECT_EQ(valueName(OptionList::DataBits, 4), "");
    // The name is the plain number, although the item's own text is 19.2kbps; positionOfName takes
    // both.
    EXPECT_EQ(valueName(OptionList::Baud, 6), "19200");
    // Position 7 is one past the last baud rate and gives an empty name, the same answer as for a
    // reserved item.
    EXPECT_EQ(valueName(OptionList::Baud, 7), "");
}

} // namespace
} // namespace qvlk
