// The watcher that polls a list of ports (the registry's on Windows), fed
// here by a list of the test's own: the globs it refuses, in the user's
// words, and the loop driven by it at its interval.

#include "cli/watch/watch_devices.h"
#include "cli/watch/watch_loop.h"
#include "support/fake_port_list.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace qvlk::cli::test {
namespace {

using qvlk::test::FakePortList;
using qvlk::test::PortList;
using std::chrono::milliseconds;

struct RefusedGlob {
    const char* name;
    std::vector<std::string> globs;
    PortList list;
    std::string message; // empty: opened
};

class PolledPortsOpen : public ::testing::TestWithParam<RefusedGlob> {};

TEST_P(PolledPortsOpen, RefusesWhatItCannotWatchFirst)
{
    const RefusedGlob& c = GetParam();
    auto opened = openPolledPorts(c.globs, [list = c.list] { return list; });
    if (c.message.empty()) {
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<DeviceWatcher>>(opened))
            << refusalText(std::get<WatchRefusal>(opened));
        EXPECT_EQ(std::get<std::unique_ptr<DeviceWatcher>>(opened)->pollInterval(), milliseconds(500));
    } else {
        ASSERT_TRUE(std::holds_alternative<WatchRefusal>(opened));
        EXPECT_EQ(refusalText(std::get<WatchRefusal>(opened)), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Globs, PolledPortsOpen,
    ::testing::Values(
        RefusedGlob{"PortNamesAndGlobs", {"COM*", "\\\\.\\COM12", "cnca?"}, std::vector<SystemPort>{}, ""},
        RefusedGlob{"APath",
                    {"COM*", "C:\\ports\\COM*"},
                    std::vector<SystemPort>{},
                    "--port C:\\ports\\COM*: give a port's name or a glob of names, e.g. COM3 or COM*"},
        RefusedGlob{"ALinuxFolder",
                    {"/dev/serial/by-id/*"},
                    std::vector<SystemPort>{},
                    "--port /dev/serial/by-id/*: give a port's name or a glob of names, e.g. COM3 or COM*"},
        RefusedGlob{"ThePrefixAlone",
                    {"\\\\.\\"},
                    std::vector<SystemPort>{},
                    "--port \\\\.\\: give a port's name or a glob of names, e.g. COM3 or COM*"},
        RefusedGlob{"AListThatCannotBeRead",
                    {"COM*"},
                    std::string("Access is denied"),
                    "cannot read the list of serial ports: Access is denied"}),
    [](const auto& info) { return std::string(info.param.name); });

// The loop on a polled watcher: a port that comes into the list later is
// configured at the next look, one that left and came back is configured
// again, and nothing is configured twice while it stays.
TEST(PolledWatchLoop, PortsAddedToTheListLaterAreConfiguredAtTheNextLook)
{
    FakePortList list;
    list.setNames({"COM1"});
    PolledPortWatcher watcher({"COM*"}, list.source(), milliseconds(50));
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);

    std::mutex mutex;
    std::vector<std::string> configured;
    std::promise<void> firstDone;
    bool firstSignalled = false;
    const Configure configure = [&](const std::string& port, const std::stop_token&) {
        WatchRecord record;
        record.result.port = port;
        return std::optional(record);
    };
    const Report report = [&](const std::vector<WatchOutcome>& outcomes) {
        const std::lock_guard lock(mutex);
        for (const WatchOutcome& outcome : outcomes)
            configured.push_back(outcome.port);
        if (!firstSignalled) {
            firstSignalled = true;
            firstDone.set_value();
        }
        return std::vector<bool>(outcomes.size(), true);
    };
    auto summary = std::async(std::launch::async, [&] { return watchDevices(watcher, stop[0], configure, report, 3); });
    ASSERT_EQ(firstDone.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Several looks at an unchanged list configure nothing more.
    std::this_thread::sleep_for(milliseconds(300));
    list.setNames({"COM1", "COM7"});
    std::this_thread::sleep_for(milliseconds(300));
    list.setNames({"COM7"});
    std::this_thread::sleep_for(milliseconds(300));
    list.setNames({"COM7", "COM1"});
    ASSERT_EQ(summary.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const WatchSummary s = summary.get();
    EXPECT_EQ(s.configured, 3);
    EXPECT_EQ(s.failed, 0);
    EXPECT_EQ(configured, (std::vector<std::string>{"COM1", "COM7", "COM1"}));
    ::close(stop[0]);
    ::close(stop[1]);
}

} // namespace
} // namespace qvlk::cli::test
