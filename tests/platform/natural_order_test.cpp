/*
 * Checks naturalLess, which compares runs of digits in port names as numbers: "COM2" comes before
 * "COM10", though plain character order says otherwise.
 */
#include "platform/natural_order.h"

#include <gtest/gtest.h>

namespace qvlk {
namespace {

struct OrderCase {
    const char* before;
    const char* after;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.before << " before " << c.after; }

class NaturalOrder : public ::testing::TestWithParam<OrderCase> {};

// Each pair in one order only: the other way round is never less.
TEST_P(NaturalOrder, PutsTheFirstBeforeTheSecond)
{
    EXPECT_TRUE(naturalLess(GetParam().before, GetParam().after));
    EXPECT_FALSE(naturalLess(GetParam().after, GetParam().before));
}

// With equal numbers the one without leading zeros comes first, COM2 before COM02, and a name
// comes before its own extension, ttyS before ttyS0. The last pair needs bytes compared as
// unsigned: 0xC3 as a signed char is negative and would sort before '9'.
INSTANTIATE_TEST_SUITE_P(Names, NaturalOrder,
                         ::testing::Values(OrderCase{"COM2", "COM10"}, OrderCase{"COM9", "COM10"},
                                           OrderCase{"COM1", "COM2"}, OrderCase{"ttyS2", "ttyS10"},
                                           OrderCase{"ttyS", "ttyS0"}, OrderCase{"COM2", "COM02"},
                                           OrderCase{"CNCA0", "COM3"}, OrderCase{"ttyUSB1a", "ttyUSB1b"},
                                           OrderCase{"COM1x2", "COM1x10"}, OrderCase{"COM255", "COM1000"},
                                           OrderCase{"COM9", "COM\xc3\xa9"}));

TEST(NaturalOrderOf, EqualNamesAreNeitherLess)
{
    EXPECT_FALSE(naturalLess("COM10", "COM10"));
    EXPECT_FALSE(naturalLess("", ""));
}

} // namespace
} // namespace qvlk
