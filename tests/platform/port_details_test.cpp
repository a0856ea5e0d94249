// A COM port's USB identity from the instance ids Windows gives its device
// and the device's parents. No Windows machine is at hand: the ids are
// written from SetupAPI's documented formats ("enumerator\device id\instance
// id"; USB devices as USB\VID_v&PID_p\serial, an interface of a composite
// device with &MI_nn, FTDI's own bus as FTDIBUS\VID_v+PID_p+serial+channel).

#include "platform/port_details.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvlk {
namespace {

struct IdsCase {
    const char* name;
    std::vector<std::string> ids; // nearest first
    UsbIdentity identity;
};

void PrintTo(const IdsCase& c, std::ostream* os) { *os << c.name; }

class UsbIdentityOfIds : public ::testing::TestWithParam<IdsCase> {};

TEST_P(UsbIdentityOfIds, TakeNearestIdsAndUsbSerial)
{
    const UsbIdentity got = usbIdentityOf(GetParam().ids);
    EXPECT_EQ(got.vendorId, GetParam().identity.vendorId);
    EXPECT_EQ(got.productId, GetParam().identity.productId);
    EXPECT_EQ(got.serial, GetParam().identity.serial);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, UsbIdentityOfIds, ::testing::Values(
    // The FTDI driver's own bus: its id adds the channel letter to the
    // serial number; the USB device above it has the number itself.
    IdsCase{"ftdi_bus", {"FTDIBUS\\VID_0403+PID_6001+A10K1234A\\0000", "USB\\VID_0403&PID_6001\\A10K1234",
                         "USB\\ROOT_HUB30\\4&1A2B3C4D&0&0"}, {"0403", "6001", "A10K1234"}},
    IdsCase{"usb_device_itself", {"USB\\VID_10C4&PID_EA60\\0001"}, {"10c4", "ea60", "0001"}},
    // A composite device's interface: past it to the device, not to the hub.
    IdsCase{"interface_of_composite", {"USB\\VID_2341&PID_8036&MI_00\\6&3A1B2C&0&0000",
                                       "USB\\VID_2341&PID_8036\\HIDPC", "USB\\ROOT_HUB30\\4&1A2B3C4D&0&0"},
            {"2341", "8036", "HIDPC"}},
    // A device without a serial number: Windows makes up an id with '&'.
    IdsCase{"serial_made_up", {"USB\\VID_1A86&PID_7523\\5&2B3C4D5E&0&2", "USB\\ROOT_HUB30\\4&1A2B3C4D&0&0"},
            {"1a86", "7523", ""}},
    IdsCase{"lower_case_ids", {"usb\\vid_067b&pid_2303\\abc123"}, {"067b", "2303", "abc123"}},
    IdsCase{"built_in_port", {"ACPI\\PNP0501\\1", "ACPI\\PNP0A08\\0"}, {"", "", ""}},
    IdsCase{"vendor_without_product", {"FTDIBUS\\VID_0403+A10K1234A\\0000"}, {"", "", ""}},
    IdsCase{"short_digits", {"USB\\VID_04&PID_60\\X"}, {"", "", "X"}},
    IdsCase{"none", {}, {"", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(FirstOfMultiString, TakesTheFirstStringOfTheList)
{
    using namespace std::string_literals;
    EXPECT_EQ(firstOfMultiString("USB\\VID_0403&PID_6001&REV_0600\0USB\\VID_0403&PID_6001\0\0"s),
              "USB\\VID_0403&PID_6001&REV_0600");
    EXPECT_EQ(firstOfMultiString("ACPI\\PNP0501"s), "ACPI\\PNP0501");
    EXPECT_EQ(firstOfMultiString("\0\0"s), "");
}

} // namespace
} // namespace qvlk
