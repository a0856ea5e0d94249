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

DeviceLevel level(std::string subsystem, std::string devtype, std::string driver,
                  std::map<std::string, std::string> attributes = {})
{
    return {std::move(subsystem), std::move(devtype), std::move(driver), std::move(attributes)};
}

const DeviceLevel kTty = level("tty", "", "");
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
    std::vector<std::pair<std::string, std::string>> fields;
};

class FactsOfTree : public ::testing::TestWithParam<FactsCase> {};

TEST_P(FactsOfTree, NamesTheDriverAndTheNearestUsbDevice)
{
    const FactsCase& c = GetParam();
    const PortFacts facts = factsOf(c.chain);
    EXPECT_EQ(factsText(facts), c.text);
    EXPECT_EQ(factsFields(facts), c.fields);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Devices, FactsOfTree,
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

// The devices udev knows here: the UARTs sysfs shows with a device behind them.
std::vector<std::string> machineUarts()
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/sys/class/tty", ec)) {
        const std::string name = entry.path().filename().string();
        std::ifstream type(entry.path() / "type");
        int uart = 0;
        if (fs::exists(entry.path() / "device/driver") && fs::exists("/dev/" + name) && (type >> uart) && uart != 0)
            found.push_back("/dev/" + name);
    }
    return found;
}

TEST(PortFactsOnThisMachine, UartsNameTheirDriverAndPseudoTerminalsNothing)
{
    sim::PtyServer pty;
    pty.start();
    EXPECT_TRUE(deviceChain(pty.path()).empty()) << pty.path();
    EXPECT_EQ(factsText(describePort(pty.path())), "");
    EXPECT_EQ(factsText(describePort("/nonexistent/ttyUSB9")), "");

    const auto uarts = machineUarts();
    if (uarts.empty())
        GTEST_SKIP() << "no UART in /sys/class/tty to ask udev about";
    for (const std::string& device : uarts) {
        const auto chain = deviceChain(device);
        ASSERT_FALSE(chain.empty()) << device;
        EXPECT_EQ(chain.front().subsystem, "tty") << device;
        EXPECT_FALSE(describePort(device).driver.empty()) << device;
    }
}

TEST(PortsCommand, ShowsTheFactsInTextAndJson)
{
    sim::PtyServer pty;
    pty.start();
    auto plain = test::qvlk({"ports", "--port", pty.path()});
    EXPECT_EQ(plain.out, pty.path() + ": can be opened\n");

    const auto uarts = machineUarts();
    if (uarts.empty())
        GTEST_SKIP() << "no UART in /sys/class/tty to ask udev about";
    const std::string& device = uarts.front();
    const PortFacts facts = describePort(device);

    auto text = test::qvlk({"ports", "--port", device});
    EXPECT_EQ(text.out.rfind(device + " (" + factsText(facts) + "): ", 0), 0u) << text.out;

    auto json = test::qvlk({"ports", "--json", "--port", device});
    const auto j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j.value("driver", ""), facts.driver) << json.out;
    EXPECT_EQ(j.value("port", ""), device);
}

} // namespace
} // namespace qvlk::cli
