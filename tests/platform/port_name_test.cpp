/*
 * Checks how port numbers and given names turn into the names that are opened and shown. The two
 * platforms have different rules, so only one half is compiled. On Windows port n is COMn, and a
 * bare name gets the device prefix for opening; elsewhere port n is /dev/ttyS(n-1) unless the
 * variable QVLK_COMn names a device.
 */
#include "platform/port_name.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "support/scoped_env.h"
#endif

namespace qvlk {
namespace {

#ifdef _WIN32

TEST(PortName, IsComFollowedByTheNumber)
{
    EXPECT_EQ(portDeviceName(1), "COM1");
    EXPECT_EQ(portDeviceName(12), "COM12");
}

struct GivenName {
    const char* given;
    const char* open;   // the name CreateFile is given
    const char* short_; // {port}
};

void PrintTo(const GivenName& c, std::ostream* os) { *os << c.given; }

class GivenPortName : public ::testing::TestWithParam<GivenName> {};

// Only a bare name gets the prefix, which Windows needs for COM10 and above; one with a slash,
// backslash or colon is opened unchanged. The short name is what follows the last slash or
// backslash, so "COM1:" keeps its colon.
TEST_P(GivenPortName, OpensByTheDeviceNamespaceAndShowsWithout)
{
    EXPECT_EQ(portOpenName(GetParam().given), GetParam().open);
    EXPECT_EQ(portShortName(GetParam().given), GetParam().short_);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Windows, GivenPortName,
                         ::testing::Values(GivenName{"COM3", "\\\\.\\COM3", "COM3"},
                                           GivenName{"COM12", "\\\\.\\COM12", "COM12"},
                                           GivenName{"CNCA0", "\\\\.\\CNCA0", "CNCA0"},
                                           GivenName{"\\\\.\\COM12", "\\\\.\\COM12", "COM12"},
                                           GivenName{"\\\\?\\COM12", "\\\\?\\COM12", "COM12"},
                                           GivenName{"//./COM7", "//./COM7", "COM7"},
                                           GivenName{"COM1:", "COM1:", "COM1:"},
                                           GivenName{"C:\\ports\\COM4", "C:\\ports\\COM4", "COM4"}));
// clang-format on

#else

using test::ScopedEnv;

TEST(PortName, WithoutVariableIsTheSerialDeviceCountedFromZero)
{
    // Cleared for the test, so that a value set in the surrounding shell does not change the
    // result.
    ScopedEnv com1("QVLK_COM1", nullptr);
    ScopedEnv com10("QVLK_COM10", nullptr);
    EXPECT_EQ(portDeviceName(1), "/dev/ttyS0");
    EXPECT_EQ(portDeviceName(10), "/dev/ttyS9");
}

TEST(PortName, VariableOfThatPortChoosesTheDevice)
{
    ScopedEnv com1("QVLK_COM1", "/dev/pts/7");
    ScopedEnv com2("QVLK_COM2", nullptr);
    EXPECT_EQ(portDeviceName(1), "/dev/pts/7");
    EXPECT_EQ(portDeviceName(2), "/dev/ttyS1");
}

TEST(PortName, EmptyVariableCountsAsUnset)
{
    // getenv gives a non-null pointer for an empty variable, so a null check alone would yield an
    // empty device name.
    ScopedEnv com1("QVLK_COM1", "");
    EXPECT_EQ(portDeviceName(1), "/dev/ttyS0");
}

// Only Windows has a device namespace; a backslash is part of a file name here.
TEST(PortName, GivenIsOpenedAsItIsAndShownByItsLastPart)
{
    EXPECT_EQ(portOpenName("ttyUSB0"), "ttyUSB0");
    EXPECT_EQ(portOpenName("COM3"), "COM3");
    EXPECT_EQ(portShortName("/dev/ttyUSB0"), "ttyUSB0");
    EXPECT_EQ(portShortName("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"), "usb-FTDI_FT232R-if00-port0");
    EXPECT_EQ(portShortName("ttyS0"), "ttyS0");
    // Only "/" separates parts here, and this name has none, so it is shown whole.
    EXPECT_EQ(portShortName("\\\\.\\COM12"), "\\\\.\\COM12");
}

#endif

} // namespace
} // namespace qvlk
