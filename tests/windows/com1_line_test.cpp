// The Windows serial backend on a real line: COM1 is a pseudo-terminal that
// Wine maps onto the port, with the simulator or a scripted far end behind it.
// Each test needs its own far end, which the native driver (wine_line_test.cpp)
// sets up before running that one test; run on their own they skip.

#include "platform/natural_order.h"
#include "platform/port_name.h"
#include "platform/port_open_failure.h"
#include "platform/serial_device.h"
#include "platform/serial_ports.h"
#include "serial/frames.h"
#include "serial/link.h"
#include "serial/settings_exchange.h"
#include "sim/module_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace qvlk {
namespace {

using Clock = std::chrono::steady_clock;

const SettingsWords kStartUpWords{sim::kDefaultConfig, sim::kDefaultFrequency, sim::kDefaultDeviationPower,
                                  sim::kDefaultBandwidth, sim::kDefaultComFormat};
const Frame kProbe{0x12, 0x01, 0x00, 0x00};

class Com1 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("QVLK_WINE_DRIVER"))
            GTEST_SKIP() << "needs the far end that tests/windows/wine_line_test sets up";
    }

    // Units long enough for a pseudo-terminal, a simulator thread and Wine's
    // server to pass frame and answer along on a loaded machine.
    ClockDelay delay_{std::chrono::milliseconds(150)};
    SerialLink link_{delay_};
};

// The port stays open until the far end, having looked at the line, answers:
// then it is closed and the far end looks again.
TEST_F(Com1, OpensAndSendsAFrameWithZeroBytesWhole)
{
    OpenResult opened = openSerialDevice("COM1");
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    const Frame frame{0x10, 0x00, 0x00, 0x00};
    EXPECT_TRUE(opened.device->write(frame));
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (opened.device->bytesWaiting().value_or(0) == 0 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(opened.device->bytesWaiting().value_or(0), 0u);
}

TEST_F(Com1, WriteReadAndDefaultByteForByte)
{
    ASSERT_EQ(link_.openPort(1), OpenStatus::Opened);
    const SettingsWords words{0x80F3, 0x0620, 0x98A2, 0x9440, 0x2100};
    EXPECT_TRUE(writeSettings(link_, words));
    EXPECT_EQ(readSettings(link_), std::optional<SettingsWords>(words));
    EXPECT_TRUE(restoreDefaults(link_));
    EXPECT_EQ(readSettings(link_), std::optional<SettingsWords>(kStartUpWords));
    EXPECT_FALSE(link_.lineFailed());
}

// The simulator answers with six bytes, or only three; the driver names the
// reply text that gives (QVLK_EXPECT_REPLY): the third and fourth bytes, 00
// for one that did not come.
TEST_F(Com1, ProbeReply)
{
    const char* expected = std::getenv("QVLK_EXPECT_REPLY");
    ASSERT_NE(expected, nullptr);
    ASSERT_EQ(link_.openPort(1), OpenStatus::Opened);
    std::string text;
    query(link_, kProbe, text);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(link_.collectReply().outcome, Outcome::NothingWaiting);
}

// The simulator floods the line with eight bytes an answer.
TEST_F(Com1, OverflowLeavesTheQueueEmpty)
{
    OpenResult opened = openSerialDevice("COM1");
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    SerialDevice* device = opened.device.get();
    link_.adopt(std::move(opened.device));
    link_.writeFrame(kProbe);
    link_.delayUnit();
    link_.delayUnit();
    ASSERT_EQ(device->bytesWaiting(), std::optional<std::size_t>(8));
    const Collected got = link_.collectReply();
    EXPECT_EQ(got.outcome, Outcome::Overflow);
    EXPECT_EQ(device->bytesWaiting(), std::optional<std::size_t>(0));
    EXPECT_EQ(link_.collectReply().outcome, Outcome::NothingWaiting);
    EXPECT_FALSE(link_.lineFailed());
}

// A silent simulator: nothing waiting, the caller's text kept, no failure.
TEST_F(Com1, NothingWaiting)
{
    ASSERT_EQ(link_.openPort(1), OpenStatus::Opened);
    std::string text = "BEEF";
    query(link_, kProbe, text);
    EXPECT_EQ(text, "BEEF");
    EXPECT_FALSE(link_.lineFailed());
    EXPECT_FALSE(readSettings(link_).has_value());
    EXPECT_FALSE(link_.lineFailed());
    EXPECT_TRUE(link_.isOpen());
}

// Ports that Wine maps onto no device.
TEST_F(Com1, PortThatDoesNotExistCannotBeOpened)
{
    EXPECT_EQ(openSerialDevice("COM250").status, OpenStatus::CannotOpen);
    EXPECT_EQ(link_.openPort(99), OpenStatus::CannotOpen);
    EXPECT_FALSE(link_.isOpen());
}

// A Linux program holds the pseudo-terminal exclusively: Wine answers
// ERROR_LOCK_VIOLATION, where Windows answers ERROR_ACCESS_DENIED.
TEST_F(Com1, PortHeldByAnotherProgramCannotBeOpened)
{
    EXPECT_EQ(link_.openPort(1), OpenStatus::CannotOpen);
    EXPECT_FALSE(link_.isOpen());
    EXPECT_FALSE(writeSettings(link_, kStartUpWords));

    const OpenResult refused = openSerialDevice(portOpenName("COM1"));
    ASSERT_EQ(refused.status, OpenStatus::CannotOpen);
    const PortOpenFailure failure = describeOpenFailure("COM1", refused);
    EXPECT_EQ(failure.problem, PortProblem::Held) << "error " << refused.error;
    EXPECT_EQ(failure.message, "held by another program; close that program (or wait for it to finish) and try again");
}

// COM12 is mapped onto the same line as COM1. By its bare name the system
// finds no such port; by its name in the device namespace it is there.
TEST_F(Com1, PortAboveNineOpensByItsOpenName)
{
    const OpenResult bare = openSerialDevice("COM12");
    EXPECT_EQ(bare.status, OpenStatus::CannotOpen);
    EXPECT_EQ(describeOpenFailure("COM12", bare).problem, PortProblem::NoSuchDevice) << "error " << bare.error;

    OpenResult opened = openSerialDevice(portOpenName("COM12"));
    ASSERT_EQ(opened.status, OpenStatus::Opened) << "error " << opened.error;
    link_.adopt(std::move(opened.device));
    std::string text;
    query(link_, kProbe, text);
    EXPECT_EQ(text, "80D8");
}

// Wine lists the ports it maps in SERIALCOMM, as Windows lists its own.
TEST_F(Com1, SystemPortsListTheMappedPorts)
{
    const auto listed = systemSerialPorts();
    ASSERT_TRUE(std::holds_alternative<std::vector<SystemPort>>(listed)) << std::get<std::string>(listed);
    std::vector<std::string> names;
    for (const SystemPort& port : std::get<std::vector<SystemPort>>(listed)) {
        names.push_back(port.name);
        EXPECT_EQ(port.device.rfind("\\Device\\", 0), 0u) << port.device;
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "COM1"), names.end()) << ::testing::PrintToString(names);
    EXPECT_NE(std::find(names.begin(), names.end(), "COM12"), names.end()) << ::testing::PrintToString(names);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const auto& a, const auto& b) {
        return naturalLess(a, b);
    })) << ::testing::PrintToString(names);
}

// The far end stops reading: the line fills up and a write then gives up
// within its bound instead of waiting for the line.
TEST_F(Com1, StalledLineFailsTheWriteWithinItsBound)
{
    OpenResult opened = openSerialDevice("COM1");
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    const std::vector<std::uint8_t> block(256, 0x55);
    const auto limit = writeLimit(block.size());
    bool failed = false;
    Clock::duration longest{};
    // Far more than any pseudo-terminal buffers.
    for (int i = 0; i < 4096 && !failed; ++i) {
        const auto start = Clock::now();
        failed = !opened.device->write(block);
        longest = std::max(longest, Clock::now() - start);
    }
    EXPECT_TRUE(failed);
    EXPECT_LE(longest, limit + std::chrono::seconds(1));
}

// The far end goes away once the first query after the probe of a Read has
// reached it: the pseudo-terminal hangs up under the open port.
TEST_F(Com1, LineGoneDuringAReadFailsIt)
{
    ASSERT_EQ(link_.openPort(1), OpenStatus::Opened);
    readSettings(link_);
    EXPECT_TRUE(link_.lineFailed());
    EXPECT_FALSE(link_.isOpen());
    // The line is still gone: the next action opens the port again, fails to,
    // and fails at its probe.
    EXPECT_FALSE(readSettings(link_).has_value());
    EXPECT_FALSE(link_.isOpen());
}

} // namespace
} // namespace qvlk
