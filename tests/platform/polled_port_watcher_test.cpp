// The watcher that polls a list of ports (the registry's on Windows), fed
// here by a list of the test's own: what it reports as the list changes.

#include "platform/polled_port_watcher.h"
#include "support/fake_port_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace qvlk::test {
namespace {

using Change = std::pair<std::string, bool>;
using Changes = std::vector<Change>;
using std::chrono::milliseconds;

Changes changesOf(const std::vector<DeviceChange>& changes)
{
    Changes out;
    for (const DeviceChange& change : changes)
        out.emplace_back(change.path, change.present);
    return out;
}

TEST(PolledPortWatcher, NamesJoiningAndLeavingTheListAreAppearancesAndDepartures)
{
    FakePortList list;
    list.setNames({"COM10", "COM3", "COM1", "CNCA0"});
    PolledPortWatcher watcher({"COM*", "\\\\.\\cnca?"}, list.source(), milliseconds(500));
    EXPECT_EQ(watcher.pollInterval(), milliseconds(500));
    EXPECT_TRUE(watcher.fds().empty());
    // In natural order, each matched name once however many globs match it.
    EXPECT_EQ(changesOf(watcher.present()),
              (Changes{{"CNCA0", true}, {"COM1", true}, {"COM3", true}, {"COM10", true}}));
    EXPECT_TRUE(watcher.take().empty());

    list.setNames({"COM1", "COM4", "COM10", "LPT1", "CNCA0"});
    EXPECT_EQ(changesOf(watcher.take()), (Changes{{"COM3", false}, {"COM4", true}}));

    // A list that cannot be read for a moment takes no device away.
    list.set(std::string("the key is being rewritten"));
    EXPECT_TRUE(watcher.take().empty());
    list.setNames({"COM1", "COM4", "CNCA0"});
    EXPECT_EQ(changesOf(watcher.take()), (Changes{{"COM10", false}}));

    // A name that left and came back is a device that appeared again.
    list.setNames({"COM1", "COM4", "CNCA0", "COM3"});
    EXPECT_EQ(changesOf(watcher.take()), (Changes{{"COM3", true}}));
}

} // namespace
} // namespace qvlk::test
