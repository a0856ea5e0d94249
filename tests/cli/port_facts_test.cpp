// What qvlk ports says of each device: the driver and USB identity found up
// the device tree, on trees shaped as the kernel builds them, and on what udev
// reports for this machine's own devices.

#include "cli/ports/port_list.h"
#include "cli_fixture.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace qvlk::cli {
namespace {

namespace fs = std::filesystem;

// Checks how PortFacts are drawn from a device and how they are shown, as one line of text and as
// a list of keys and values. The first table gives factsOf Linux device chains, ordered from the
// tty up to its parents; the second gives it Windows properties, with the USB identity first
// parsed from instance ids. Neither table needs hardware. The last two tests use a pseudo-terminal
// and the UARTs found in sysfs, and skip the UART part where there are none.
DeviceLevel level(std::string subsystem, std::string devtype, std::string driver,
                  std::map<std::string, std::string> attributes = {})
{
    return {std::move(subsystem), std::move(devtype), std::move(driver), std::move(attributes)};
}

// The lowest level of each chain in the table that is not empty. It has no driver, so the driver
// must come from a parent.
const DeviceLevel kTty = level("tty", "", "");
// A hub is a usb_device too, with ids and strings of its own. It stands last in a chain, so a
// search that kept the last match and not the nearest would report 1d6b:0002 for the adapter.
const DeviceLevel kRootHub = level("usb", "usb_device", "usb",
                                   {{"idVendor", "1d6b"},
                                    {"idProduct", "0002"},
                                    {"manufacturer", "Linux 6.1.0 xhci-hcd"},
                                    {"product", "xHCI Host Controller"},
                                    {"serial", "0000:00:14.0"}});

struct FactsCase {
    const char* name;
    std::vector<DeviceLevel> chain;
    const char* text;
    // A vector and not a map, so the comparison also covers the order of the keys and would show a
    // key given twice.
    std::vector<std::pair<std::string, std::string>> fields;
};

class FactsOfTree : public ::testing::TestWithParam<FactsCase> {};

// The driver expected is the nearest one that tells something. In UsbIdsWithoutStrings, ch341-uart
// of the usb-serial level wins over ch341 of the interface above it. In UartBehindTheSerialCore,
// the drivers port and ctrl of the serial-base levels are passed over to reach serial.
TEST_P(FactsOfTree, NameDriverAndUsbDevice)
{
    const FactsCase& c = GetParam();
    const PortFacts facts = factsOf(c.chain);
    // Padding goes and absent strings leave no trace: the modem's serial loses its line break, its
    // maker the trailing space, and with no product attribute there is neither a product in the
    // text nor a key for it. An empty chain gives empty text and no fields.
    EXPECT_EQ(factsText(facts), c.text);
    EXPECT_EQ(factsFields(facts), c.fields);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Trees, FactsOfTree,
    ::testing::Values(
        // ttyUSB0 -> usb-serial port -> interface -> device -> root hub
        FactsCase{"UsbSerialAdapter",
                  {kTty, level("usb-serial", "", "ftdi_sio"), level("usb", "usb_interface", "ftdi_sio"),
                   level("usb", "usb_device", "usb",
                         {{"idVendor", "0403"}, {"idProduct", "6001"}, {"manufacturer", "FTDI"},
                          {"product", "FT232R USB UART"}, {"serial", "A10K1234"}}),
                   kRootHub},
                  "driver ftdi_sio, USB 0403:6001, maker FTDI, product FT232R USB UART, serial A10K1234",
                  {{"driver", "ftdi_sio"}, {"usb_vendor_id", "0403"}, {"usb_product_id", "6001"},
                   {"maker", "FTDI"}, {"product", "FT232R USB UART"}, {"serial_number", "A10K1234"}}},
        // ttyACM0 -> interface -> device: strings padded by the device's firmware
        FactsCase{"ModemClassDeviceWithPaddedStrings",
                  {kTty, level("usb", "usb_interface", "cdc_acm"),
                   level("usb", "usb_device", "usb",
                         {{"idVendor", "2341"}, {"idProduct", "0043"}, {"manufacturer", "Arduino (www.arduino.cc) "},
                          {"serial", "75833353035351B0D1D1\n"}}),
                   kRootHub},
                  "driver cdc_acm, USB 2341:0043, maker Arduino (www.arduino.cc), serial 75833353035351B0D1D1",
                  {{"driver", "cdc_acm"}, {"usb_vendor_id", "2341"}, {"usb_product_id", "0043"},
                   {"maker", "Arduino (www.arduino.cc)"}, {"serial_number", "75833353035351B0D1D1"}}},
        // A cheap adapter that names itself by its ids alone.
        FactsCase{"UsbIdsWithoutStrings",
                  {kTty, level("usb-serial", "", "ch341-uart"), level("usb", "usb_interface", "ch341"),
                   level("usb", "usb_device", "usb", {{"idVendor", "1a86"}, {"idProduct", "7523"}})},
                  "driver ch341-uart, USB 1a86:7523",
                  {{"driver", "ch341-uart"}, {"usb_vendor_id", "1a86"}, {"usb_product_id", "7523"}}},
        // ttyS0 -> serial core port -> serial core controller -> PnP UART
        FactsCase{"UartBehindTheSerialCore",
                  {kTty, level("serial-base", "port", "port"), level("serial-base", "ctrl", "ctrl"),
                   level("pnp", "", "serial"), level("", "", "")},
                  "driver serial",
                  {{"driver", "serial"}}},
        FactsCase{"UnknownToUdev", {}, "", {}},
        FactsCase{"NoDriverBound", {kTty, level("platform", "", "")}, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// What Windows' device manager gives for a port, as SetupAPI documents its
// properties (no Windows machine at hand: the values are written from those
// formats, the instance ids parsed by usbIdentityOf). Shown beside the
// Linux listing's keys, plus the friendly name and, for a port without USB
// ids, its hardware id.
struct DetailsCase {
    const char* name;
    // The table fills this by position: friendly name, maker, hardware id, driver. These are all
    // given as strings, so a change in the member order of PortDetails could swap values without a
    // compile error. The USB identity is set in the test body.
    PortDetails details;
    std::vector<std::string> instanceIds; // the port's device, then its parents
    const char* text;
    std::vector<std::pair<std::string, std::string>> fields;
};

void PrintTo(const DetailsCase& c, std::ostream* os) { *os << c.name; }

class FactsOfWindowsDetails : public ::testing::TestWithParam<DetailsCase> {};

TEST_P(FactsOfWindowsDetails, UseLinuxKeysAndName)
{
    // A copy, because GetParam() returns a const reference and usb is still to be set.
    PortDetails details = GetParam().details;
    // For FtdiAdapter, the port's own id ends its serial part in A10K1234A, while the parent
    // USB\VID_0403&PID_6001\A10K1234 holds the serial number expected. For
    // ModemWithoutSerialNumber the last part is 5&2B3C4D5E&0&2, which must not be taken for a
    // serial number.
    details.usb = usbIdentityOf(GetParam().instanceIds);
    const PortFacts facts = factsOf(details);
    // Text and fields treat the hardware id differently. The FTDI and modem cases have it among
    // the fields but not in the text, where the USB ids stand; BuiltInPort has no USB ids and
    // shows it in both.
    EXPECT_EQ(factsText(facts), GetParam().text);
    EXPECT_EQ(factsFields(facts), GetParam().fields);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Devices, FactsOfWindowsDetails,
    ::testing::Values(
        DetailsCase{"FtdiAdapter",
                    {"USB Serial Port (COM5)", "FTDI", "FTDIBUS\\COMPORT&VID_0403&PID_6001", "FTDIBUS", {}},
                    {"FTDIBUS\\VID_0403+PID_6001+A10K1234A\\0000", "USB\\VID_0403&PID_6001\\A10K1234",
                     "USB\\ROOT_HUB30\\4&1A2B3C4D&0&0"},
                    "\"USB Serial Port (COM5)\", driver FTDIBUS, USB 0403:6001, maker FTDI, serial A10K1234",
                    {{"friendly_name", "USB Serial Port (COM5)"}, {"driver", "FTDIBUS"}, {"usb_vendor_id", "0403"},
                     {"usb_product_id", "6001"}, {"maker", "FTDI"}, {"serial_number", "A10K1234"},
                     {"hardware_id", "FTDIBUS\\COMPORT&VID_0403&PID_6001"}}},
        DetailsCase{"BuiltInPort",
                    {"Communications Port (COM1)", "(Standard port types)", "ACPI\\PNP0501", "Serial", {}},
                    {"ACPI\\PNP0501\\0", "ACPI\\PNP0A08\\0", "ROOT\\ACPI_HAL\\0000"},
                    "\"Communications Port (COM1)\", driver Serial, maker (Standard port types), "
                    "hardware id ACPI\\PNP0501",
                    {{"friendly_name", "Communications Port (COM1)"}, {"driver", "Serial"},
                     {"maker", "(Standard port types)"}, {"hardware_id", "ACPI\\PNP0501"}}},
        DetailsCase{"ModemWithoutSerialNumber",
                    {"USB Serial Device (COM7)", "Microsoft", "USB\\VID_2341&PID_0043&REV_0001", "usbser", {}},
                    {"USB\\VID_2341&PID_0043\\5&2B3C4D5E&0&2"},
                    "\"USB Serial Device (COM7)\", driver usbser, USB 2341:0043, maker Microsoft",
                    {{"friendly_name", "USB Serial Device (COM7)"}, {"driver", "usbser"}, {"usb_vendor_id", "2341"},
                     {"usb_product_id", "0043"}, {"maker", "Microsoft"},
                     {"hardware_id", "USB\\VID_2341&PID_0043&REV_0001"}}},
        DetailsCase{"NothingKnown", {}, {}, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The devices udev knows here: the UARTs sysfs shows with a device behind them.
std::vector<std::string> machineUarts()
{
    std::vector<std::string> found;
    std::error_code ec;
    // With ec, a directory that cannot be opened gives an empty range and not an exception, so the
    // callers skip their UART part.
    for (const auto& entry : fs::directory_iterator("/sys/class/tty", ec)) {
        const std::string name = entry.path().filename().string();
        std::ifstream type(entry.path() / "type");
        int uart = 0;
        // The kernel gives type 0 to a port slot where it found no UART, so a ttyS node with no
        // hardware behind it is left out. An entry without a readable type file fails the
        // extraction and is left out as well. The device itself is not opened.
        if (fs::exists(entry.path() / "device/driver") && fs::exists("/dev/" + name) && (type >> uart) && uart != 0)
            found.push_back("/dev/" + name);
    }
    return found;
}

TEST(PortFactsOnThisMachine, UartsNameTheirDriverAndPseudoTerminalsNothing)
{
    sim::PtyServer pty;
    pty.start();
    // No device stands behind a pseudo-terminal, so it is expected to look the same as a path that
    // does not exist: no facts, and no error.
    EXPECT_TRUE(deviceChain(pty.path()).empty()) << pty.path();
    EXPECT_EQ(factsText(describePort(pty.path())), "");
    EXPECT_EQ(factsText(describePort("/nonexistent/ttyUSB9")), "");

    const auto uarts = machineUarts();
    // Placed after the pseudo-terminal checks so that those run on every machine; a failure in
    // them still counts when the rest is skipped.
    if (uarts.empty())
        GTEST_SKIP() << "no UART in /sys/class/tty to ask udev about";
    for (const std::string& device : uarts) {
        const auto chain = deviceChain(device);
        // An ASSERT, since front() on an empty chain would be undefined behaviour.
        ASSERT_FALSE(chain.empty()) << device;
        EXPECT_EQ(chain.front().subsystem, "tty") << device;
        // machineUarts() keeps only entries with a device/driver link, which is why a driver name
        // is expected for each.
        EXPECT_FALSE(describePort(device).driver.empty()) << device;
    }
}

TEST(PortsCommand, ShowsTheFactsInTextAndJson)
{
    sim::PtyServer pty;
    pty.start();
    auto plain = test::qvlk({"ports", "--port", pty.path()});
    // The whole output is compared, so a port without facts must not be followed by empty
    // brackets.
    EXPECT_EQ(plain.out, pty.path() + ": can be opened\n");

    const auto uarts = machineUarts();
    if (uarts.empty())
        GTEST_SKIP() << "no UART in /sys/class/tty to ask udev about";
    const std::string& device = uarts.front();
    // Hardware differs between machines, so the expected values come from describePort. This part
    // shows that the command passes the facts on; whether they are right is for the tables.
    const PortFacts facts = describePort(device);

    auto text = test::qvlk({"ports", "--port", device});
    // rfind with position 0 tests only the start of the output. What follows the colon depends on
    // the state of the device and is left open.
    EXPECT_EQ(text.out.rfind(device + " (" + factsText(facts) + "): ", 0), 0u) << text.out;

    auto json = test::qvlk({"ports", "--json", "--port", device});
    const auto j = nlohmann::json::parse(json.out);
    // value() falls back to "" for a missing key, so a missing driver passes only if facts.driver
    // is empty too. It throws on anything but an object, so the output for one port must be a
    // single object, not an array.
    EXPECT_EQ(j.value("driver", ""), facts.driver) << json.out;
    EXPECT_EQ(j.value("port", ""), device);
}

} // namespace
} // namespace qvlk::cli
