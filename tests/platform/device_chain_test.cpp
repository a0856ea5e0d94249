// Which devices are serial lines, told by their chain in the device tree as
// udev shows it, and, where udev knows nothing, by the names the kernel gives
// them.

#include "platform/device_chain.h"
#include "platform/device_names.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qvlk {
namespace {

// clang-format off
struct ChainCase {
    const char* name;
    // The device itself comes first and its parents follow, nearest first. An empty chain stands
    // for a device udev knows nothing about.
    std::vector<DeviceLevel> chain;
    bool serialLine;
};
// clang-format on

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class ChainOfADevice : public ::testing::TestWithParam<ChainCase> {};

// Both conditions are needed: a tty with no parent, like a virtual console, is refused, and so is
// an input device that has a USB parent.
TEST_P(ChainOfADevice, IsSerialIfATtyHasADevice)
{
    EXPECT_EQ(serialLineChain(GetParam().chain), GetParam().serialLine);
}

// The tty level shared by the cases; on its own it makes the chain of a virtual console.
const DeviceLevel kTty{"tty", "", "", {}};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Devices, ChainOfADevice, ::testing::Values(
    ChainCase{"usb_serial_adapter", {kTty, {"usb-serial", "", "ftdi_sio", {}}, {"usb", "usb_interface", "ftdi_sio", {}}}, true},
    ChainCase{"modem_class_device", {kTty, {"usb", "usb_interface", "cdc_acm", {}}}, true},
    ChainCase{"uart", {kTty, {"serial-base", "port", "port", {}}, {"pnp", "", "serial", {}}}, true},
    ChainCase{"virtual_console_or_dev_tty", {kTty}, false},
    ChainCase{"pseudo_terminal", {}, false},
    ChainCase{"dev_null", {{"mem", "", "", {}}}, false},
    ChainCase{"not_a_tty_with_a_parent", {{"input", "", "", {}}, {"usb", "usb_interface", "usbhid", {}}}, false}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

struct NameCase {
    const char* name;
    bool serialLine;
};

// These cases are given no name generator, so GoogleTest numbers them and this quoted text is what
// identifies a failing one.
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class KernelDeviceName : public ::testing::TestWithParam<NameCase> {};

TEST_P(KernelDeviceName, IsASerialLineWhenAPrefixOfOneHasOnlyDigitsAfterIt)
{
    EXPECT_EQ(serialDeviceName(GetParam().name), GetParam().serialLine);
}

// ttyS needs at least one digit and nothing after the digits, so ttyS31 passes while ttyS and
// ttyS1a fail. ttySAC2 cannot pass as ttyS, since AC2 is not all digits; it needs a prefix of its
// own. The prefix must open the name, which rules out xttyS0, and plain tty is not one, which
// rules out tty1.
INSTANTIATE_TEST_SUITE_P(Names, KernelDeviceName,
                         ::testing::Values(NameCase{"ttyS0", true}, NameCase{"ttyS31", true},
                                           NameCase{"ttyUSB10", true}, NameCase{"ttyACM0", true},
                                           NameCase{"ttySAC2", true}, NameCase{"rfcomm0", true},
                                           NameCase{"ttyS", false}, NameCase{"ttyUSB", false},
                                           NameCase{"ttyS1a", false}, NameCase{"tty1", false},
                                           NameCase{"ttyprintk", false}, NameCase{"pts", false},
                                           NameCase{"xttyS0", false}));

} // namespace
} // namespace qvlk
