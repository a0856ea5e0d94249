#include "platform/port_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace qvlk {
namespace {

#ifdef _WIN32

TEST(PortName, IsComFollowedByTheNumber)
{
    EXPECT_EQ(portDeviceName(1), "COM1");
    EXPECT_EQ(portDeviceName(12), "COM12");
}

#else

// Sets or clears one environment variable for the test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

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
