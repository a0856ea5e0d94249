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

#else

using test::ScopedEnv;

TEST(PortName, WithoutVariableIsTheSerialDeviceCountedFromZero)
{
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
    ScopedEnv com1("QVLK_COM1", "");
    EXPECT_EQ(portDeviceName(1), "/dev/ttyS0");
}

#endif

} // namespace
} // namespace qvlk
