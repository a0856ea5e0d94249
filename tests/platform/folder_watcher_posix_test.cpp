// The folder watcher on a real folder: the names present at start, every way
// a name comes and goes, and folders that are not there yet or go away.

#include "platform/device_watcher.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <poll.h>

namespace qvlk::test {
namespace {

namespace fs = std::filesystem;
using Change = std::pair<std::string, bool>;
using Changes = std::vector<Change>;
using std::chrono::milliseconds;

// The temporary stream makes the file and closes it in the same statement, so the file is complete
// when the next step runs.
void touch(const std::string& path) { std::ofstream{path}; }

// A refusal is recorded as a test failure and gives null, which callers must check before they use
// the watcher. ADD_FAILURE serves here because the ASSERT macros need a function that returns
// void.
std::unique_ptr<DeviceWatcher> watcherOf(const std::vector<std::string>& globs)
{
    auto opened = openDeviceWatcher(globs);
    if (const auto* refusal = std::get_if<WatchRefusal>(&opened)) {
        ADD_FAILURE() << "refused: " << refusal->glob << " " << refusal->path << " " << refusal->error;
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<DeviceWatcher>>(opened));
}

// The changes once `count` have come, or after two seconds; more that came at
// once with them are kept too.
Changes changesOf(DeviceWatcher& watcher, std::size_t count)
{
    Changes out;
    // One deadline holds for the whole call, so changes that trickle in do not extend the wait.
    const auto end = std::chrono::steady_clock::now() + milliseconds(2000);
    while (out.size() < count) {
        const auto left = std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now()).count();
        std::vector<pollfd> fds;
        // The descriptors are asked for again on each pass, so the poll uses those the watcher has
        // after the last take.
        for (const int fd : watcher.fds())
            fds.push_back({fd, POLLIN, 0});
        // The time left is tested first because poll takes a negative timeout as a wait without
        // end. A result of zero or less, a timeout or an error, ends the wait with what has come
        // so far.
        if (left <= 0 || ::poll(fds.data(), fds.size(), static_cast<int>(left)) <= 0)
            break;
        // A wake may bring no change at all, for instance when a folder on the way to a glob
        // appears. The loop then polls again for the time that is left.
        for (const DeviceChange& c : watcher.take())
            out.emplace_back(c.path, c.present);
    }
    for (const DeviceChange& c : watcher.take())
        out.emplace_back(c.path, c.present);
    return out;
}

TEST(FolderWatcher, FindsTheMatchingNamesPresentAtStart)
{
    TempDir dir;
    // The second module is made before the first, yet the list is expected in order of name. The
    // last two names must stay out, the hidden one because it starts with a dot and not with
    // "module-".
    for (const char* name : {"module-2", "module-1", "other", ".module-hidden"})
        touch(dir / name);
    auto watcher = watcherOf({dir / "module-*"});
    ASSERT_TRUE(watcher);
    Changes present;
    for (const DeviceChange& c : watcher->present())
        present.emplace_back(c.path, c.present);
    EXPECT_EQ(present, (Changes{{dir / "module-1", true}, {dir / "module-2", true}}));
}

struct Step {
    const char* what;
    std::function<void(const TempDir&)> act;
    // Names relative to the folder, with true for one that appeared and false for one that went.
    // An empty list means the step must bring nothing.
    std::vector<std::pair<const char*, bool>> expected;
};

// Each step done in the folder, then the changes it brought, by name in it. A
// step that should bring nothing is given time to bring something wrong.
void expectSteps(DeviceWatcher& watcher, const TempDir& dir, const std::vector<Step>& steps)
{
    // The steps build on each other: each starts from the folder and the watcher as the one before
    // left them, so their order matters.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(dir);
        Changes expected;
        for (const auto& [name, present] : step.expected)
            expected.emplace_back(dir / name, present);
        // With a count of 0 the wait would end before it polled. Asking for at least one change
        // makes a step that expects none wait the full two seconds. The comparison also fixes the
        // order of the changes.
        EXPECT_EQ(changesOf(watcher, std::max<std::size_t>(expected.size(), 1)), expected);
    }
}

TEST(FolderWatcher, SeesEveryWayANameComesAndGoes)
{
    TempDir dir;
    // Made before the watcher and matched by neither glob, it gives a later step a place outside
    // the watched folder to move a name to.
    fs::create_directory(dir / "elsewhere");
    auto watcher = watcherOf({dir / "module-*", dir / "ttyX?"});
    ASSERT_TRUE(watcher);
    const std::vector<Step> steps = {
        {"a file made", [](auto& d) { touch(d / "module-a"); }, {{"module-a", true}}},
        {"a link made", [](auto& d) { fs::create_symlink("/dev/null", d / "module-b"); }, {{"module-b", true}}},
        {"renamed into place (as udev makes its links)",
         [](auto& d) {
             // The link is made under a name no glob matches, so the rename is the sole sign that
             // the matching name has arrived.
             fs::create_symlink("/dev/null", d / ".tmp-link");
             fs::rename(d / ".tmp-link", d / "module-c");
         },
         {{"module-c", true}}},
        {"the second glob", [](auto& d) { touch(d / "ttyX1"); }, {{"ttyX1", true}}},
        {"moved away", [](auto& d) { fs::rename(d / "module-c", d / "elsewhere/module-c"); }, {{"module-c", false}}},
        {"removed", [](auto& d) { fs::remove(d / "module-a"); }, {{"module-a", false}}},
        {"names no glob matches are passed over",
         [](auto& d) {
             // The name that matches comes last. Once it is reported, the two before it have had
             // their chance to show up wrongly.
             touch(d / "other");
             touch(d / "ttyX22");
             touch(d / "module-d");
         },
         {{"module-d", true}}},
        {"pulled out and plugged back before anyone looked",
         [](auto& d) {
             // The name is there before and after, so comparing two listings would show nothing.
             // Both changes are expected, since the link may now stand for another device.
             fs::remove(d / "module-b");
             fs::create_symlink("/dev/zero", d / "module-b");
         },
         {{"module-b", false}, {"module-b", true}}},
        {"made and gone again before anyone looked",
         [](auto& d) {
             // A name that is gone by the time it is looked at must not be reported at all. The
             // file made after it gives the wait a change to end on.
             touch(d / "module-e");
             fs::remove(d / "module-e");
             touch(d / "module-f");
         },
         {{"module-f", true}}},
    };
    expectSteps(*watcher, dir, steps);
}

TEST(FolderWatcher, FolderThatGoesWithItsLastDeviceIsWatchedAgainWhenItIsBack)
{
    TempDir dir;
    fs::create_directories(dir / "serial/by-id");
    touch(dir / "serial/by-id/usb-1");
    auto watcher = watcherOf({dir / "serial/by-id/usb-*"});
    ASSERT_TRUE(watcher);
    ASSERT_EQ(watcher->present().size(), 1u);

    // This removes the file and both folders above it, yet one departure is expected, that of the
    // matching name.
    fs::remove_all(dir / "serial");
    EXPECT_EQ(changesOf(*watcher, 1), (Changes{{dir / "serial/by-id/usb-1", false}}));
    fs::create_directory(dir / "serial");
    fs::create_directory(dir / "serial/by-id");
    // The folders and the file are all made before the watcher is asked again. The file can thus
    // be older than any new watch on its folder, and has to be found by looking into it.
    touch(dir / "serial/by-id/usb-2");
    EXPECT_EQ(changesOf(*watcher, 1), (Changes{{dir / "serial/by-id/usb-2", true}}));
    // A name made after the folder was found again shows that the folder is being watched, not
    // just listed once.
    touch(dir / "serial/by-id/usb-3");
    EXPECT_EQ(changesOf(*watcher, 1), (Changes{{dir / "serial/by-id/usb-3", true}}));
}

// A station with no adapter plugged in yet has no /dev/serial: its folders
// come and go with the first and last adapter, at any depth.
TEST(FolderWatcher, FolderNotThereYetIsWaitedForThroughTheFoldersAbove)
{
    TempDir dir;
    const std::string folder = dir / "serial/by-id";
    auto watcher = watcherOf({folder + "/usb-*", dir / "module-*"});
    ASSERT_TRUE(watcher);
    // The path waited for is the glob's folder without its last part. The folder of the second
    // glob exists, so it is not in the list.
    EXPECT_EQ(watcher->waitingFor(), std::vector<std::string>{folder});
    EXPECT_TRUE(watcher->present().empty());
    const std::vector<Step> steps = {
        {"the folder above made", [](auto& d) { fs::create_directory(d / "serial"); }, {}},
        {"a name there that is not on the way", [](auto& d) { fs::create_directory(d / "serial/by-path"); }, {}},
        {"the folder made", [](auto& d) { fs::create_directory(d / "serial/by-id"); }, {}},
        {"the first link", [](auto& d) { touch(d / "serial/by-id/usb-1"); }, {{"serial/by-id/usb-1", true}}},
        {"both folders gone with it", [](auto& d) { fs::remove_all(d / "serial"); }, {{"serial/by-id/usb-1", false}}},
        {"both made again with a link before anyone looked",
         [](auto& d) {
             // Nobody takes changes between these calls, so the watcher must get through two new
             // folder levels at once and still find the link at the bottom.
             fs::create_directories(d / "serial/by-id");
             touch(d / "serial/by-id/usb-2");
         },
         {{"serial/by-id/usb-2", true}}},
        {"the folder alone gone", [](auto& d) { fs::remove_all(d / "serial/by-id"); }, {{"serial/by-id/usb-2", false}}},
        {"then the one above it too", [](auto& d) { fs::remove(d / "serial"); }, {}},
        {"a glob beside it still seen", [](auto& d) { touch(d / "module-a"); }, {{"module-a", true}}},
        {"the folder above renamed into place",
         [](auto& d) {
             // The tree is complete before it gets its watched name. The one rename brings the
             // inner folder and its link along with no events of their own, so the watcher must
             // look inside what arrived.
             fs::create_directories(d / "made/by-id");
             touch(d / "made/by-id/usb-3");
             fs::rename(d / "made", d / "serial");
         },
         {{"serial/by-id/usb-3", true}}},
        {"the folder gone, the one above left",
         [](auto& d) { fs::remove_all(d / "serial/by-id"); },
         {{"serial/by-id/usb-3", false}}},
        {"that one renamed away", [](auto& d) { fs::rename(d / "serial", d / "gone"); }, {}},
        {"and both back once more", [](auto& d) { fs::create_directories(d / "serial/by-id"); }, {}},
        {"where links come as before",
         [](auto& d) { touch(d / "serial/by-id/usb-4"); },
         {{"serial/by-id/usb-4", true}}},
    };
    // Six of these steps expect no change, so a passing run spends about twelve seconds waiting on
    // them.
    expectSteps(*watcher, dir, steps);
    // The last steps leave the folder in place, so nothing is waited for any more.
    EXPECT_TRUE(watcher->waitingFor().empty());
}

TEST(FolderWatcher, RelativeGlobBelowAFolderThatExistsIsWaitedFor)
{
    TempDir dir;
    const fs::path before = fs::current_path();
    // The relative glob is resolved against the current folder, which the whole process shares.
    // The earlier one is set again at the end for the tests that follow.
    fs::current_path(dir.path());
    fs::create_directory(dir / "sockets");
    auto watcher = watcherOf({"sockets/by-id/module-*"});
    ASSERT_TRUE(watcher);
    // The folder is told as the glob wrote it, not as an absolute path, and the change below has
    // its path in the same relative form.
    EXPECT_EQ(watcher->waitingFor(), std::vector<std::string>{"sockets/by-id"});
    fs::create_directories(dir / "sockets/by-id");
    touch(dir / "sockets/by-id/module-a");
    EXPECT_EQ(changesOf(*watcher, 1), (Changes{{"sockets/by-id/module-a", true}}));
    fs::current_path(before);
}

} // namespace
} // namespace qvlk::test
