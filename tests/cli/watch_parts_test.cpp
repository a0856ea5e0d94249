// The parts of qvlk watch on their own: the device watcher's refusals in the
// user's words, the loop driven by a stand-in for the configuration, the log and the
// adapter's identity.

#include "cli/command_table.h"
#include "cli/exit_status.h"
#include "cli/ports/adapter_identity.h"
#include "cli/watch/watch_devices.h"
#include "cli/watch/watch_log.h"
#include "cli/watch/watch_loop.h"
#include "cli_fixture.h"
#include "serial/op_codes.h"
#include "watch_process.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace qvlk::cli::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The temporary stream creates an empty file and closes it at the end of the statement. Its state
// is not looked at, so the folder must already exist.
void touch(const std::string& path) { std::ofstream{path}; }

// A refusal becomes a test failure that shows the watcher's own message, and the caller gets null,
// so it must check before using the result.
std::unique_ptr<DeviceWatcher> watcherOf(const std::vector<std::string>& globs)
{
    auto opened = openWatcher(globs);
    if (auto* message = std::get_if<std::string>(&opened)) {
        ADD_FAILURE() << *message;
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<DeviceWatcher>>(opened));
}

// ------------------------------------------------------------ the watcher's refusals

// Runs `open` as a user without the rights of the owner (nobody, when the
// test runs as root, whom no folder's mode keeps out) and gives back what it said.
std::string refusalAsAnotherUser(const std::vector<std::string>& globs)
{
    // Gives "opened" when nothing was refused, so a missing refusal shows up as readable text in
    // the comparison. It is a lambda because it runs either in this process or in the forked
    // child.
    const auto message = [&] {
        auto opened = openWatcher(globs);
        const auto* text = std::get_if<std::string>(&opened);
        return text ? *text : std::string("opened");
    };
    // Folder modes already bind a user who is not root, so no second process is needed.
    if (::geteuid() != 0)
        return message();
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe";
    // Root is given up in a child because setuid cannot be undone from there, and the parent still
    // needs its rights to restore the locked folder.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        // The group goes first: once setuid has given up root, setgid to another group would be
        // refused.
        const std::string text = ::setgid(65534) == 0 && ::setuid(65534) == 0 ? message() : "cannot become nobody";
        // The child then leaves by _exit, so that it neither runs the test program's exit handlers
        // nor flushes stdio buffers copied by the fork.
        [[maybe_unused]] const auto n = ::write(out[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char chunk[512];
    // The read ends when no write end is left open, which is why the parent closes its own copy
    // first. Reading before waitpid also keeps a child with a long text from blocking on a full
    // pipe while the parent waits for it.
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return text;
}

// The name becomes the test's name in the suite; the text in says is what must follow "--port
// <glob>: " in the refusal.
struct GlobRefusal {
    const char* name;
    std::string glob; // {dir} is the test's folder
    std::string says; // {dir} likewise
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const GlobRefusal& c, std::ostream* os) { *os << c.name; }

class DeviceWatcherRefuses : public ::testing::TestWithParam<GlobRefusal> {};

// Globs that no device could ever match are refused; a folder that is only
// not there yet is waited for (tests/platform/folder_watcher_posix_test.cpp).
TEST_P(DeviceWatcherRefuses, NeverMatchingGlobs)
{
    TempDir dir;
    // Mode 0755 lets nobody pass through the test's own folder. Otherwise a refusal could come
    // from here and not from the folder the case is about.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory(dir / "sub");
    touch(dir / "file");
    // The target is not created, so the link itself exists while following it fails.
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    fs::create_directory(dir / "locked");
    fs::create_directory(dir / "locked/inner");
    // The inner folder has to be made before this, since mode none stops an owner who is not root
    // from creating anything inside.
    fs::permissions(dir / "locked", fs::perms::none);
    const auto filled = [&](std::string text) {
        // Each round replaces one placeholder, 5 characters long, and searches again from the
        // start, so a text may name the folder more than once.
        for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}"))
            text.replace(at, 5, dir.path().string());
        return text;
    };
    const std::string glob = filled(GetParam().glob);
    // The first glob is a good one, so the message must pick out the second as the one refused.
    const std::string message = refusalAsAnotherUser({dir / "sub/module-*", glob});
    // The rights come back before the check, because with mode none an ordinary owner could not
    // list the folder to remove the tree.
    fs::permissions(dir / "locked", fs::perms::owner_all);
    // For the glob {dir}/sub/ in a folder /tmp/x this expects "--port /tmp/x/sub/: give a file
    // name or a glob after the folder".
    EXPECT_EQ(message, "--port " + glob + ": " + filled(GetParam().says));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Globs, DeviceWatcherRefuses,
    ::testing::Values(
        GlobRefusal{"WildcardInTheFolder", "{dir}/s*/module-*",
                    "a wildcard may stand only in the file name; give one --port per folder"},
        GlobRefusal{"NoFileName", "{dir}/sub/", "give a file name or a glob after the folder"},
        GlobRefusal{"FolderThatIsAFile", "{dir}/file/module-*",
                    "{dir}/file is not a folder, so nothing can appear in it"},
        GlobRefusal{"FolderUnderAFile", "{dir}/file/by-id/usb-*",
                    "{dir}/file is not a folder, so nothing can appear in it"},
        GlobRefusal{"FolderThatIsALinkToNothing", "{dir}/dangling/by-id/usb-*",
                    "{dir}/dangling is a link to nothing, so nothing can appear in it"},
        GlobRefusal{"FolderThatCannotBeRead", "{dir}/locked/module-*",
                    "cannot read the folder {dir}/locked: Permission denied"},
        GlobRefusal{"FolderBelowAnUnreadableOne", "{dir}/locked/inner/module-*",
                    "cannot read the folder {dir}/locked: Permission denied"},
        GlobRefusal{"MissingFolderBelowUnreadable", "{dir}/locked/none/module-*",
                    "cannot read the folder {dir}/locked: Permission denied"},
        GlobRefusal{"RelativeWithoutItsFirstFolder", "qvlk-no-such-folder/by-id/usb-*",
                    "there is no folder qvlk-no-such-folder in the current folder " + fs::current_path().string() +
                        "; a relative glob is waited for only below a folder that exists"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ------------------------------------------------------------ the loop

// watchDevices on its own thread, on a folder of the test's, with a stand-in
// for the configuration.
class Loop {
public:
    // With a count the watch ends by itself after that many devices; without one it runs until
    // stop(). Everything the loop uses is set up before its thread starts, as the thread reads
    // these members through this.
    Loop(const TempDir& dir, Configure configure, std::optional<std::size_t> count = std::nullopt)
        : configure_(std::move(configure))
    {
        EXPECT_EQ(::pipe(stop_), 0);
        // Opened on the test's thread, so a refusal is known before any loop runs.
        watcher_ = watcherOf({dir / "module-*"});
        // Stands in for the log: it stores the outcomes, wakes whoever waits in outcomes() and
        // answers with one flag per outcome, true if its record was kept. Two outcomes after
        // recordsFail() give {false, false}.
        report_ = [this](const std::vector<WatchOutcome>& outcomes) {
            std::lock_guard lock(mutex_);
            outcomes_.insert(outcomes_.end(), outcomes.begin(), outcomes.end());
            reported_.notify_all();
            return std::vector<bool>(outcomes.size(), keepRecording_);
        };
        if (!watcher_) {
            ADD_FAILURE() << "the folder cannot be watched";
            return;
        }
        // The async policy forces a thread of its own. A deferred call would not start until
        // get(), and ended() would never see it ready.
        done_ = std::async(std::launch::async,
                           [this, count] { return watchDevices(*watcher_, stop_[0], configure_, report_, count); });
    }
    ~Loop()
    {
        stop();
        // The future is no longer valid once summary() has taken the result, or if no watcher was
        // opened. The pipe is closed after the wait because the loop may use its read end until it
        // returns.
        if (done_.valid())
            done_.wait();
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    // This only asks; ended() or summary() does the waiting. A test may call it before the
    // destructor does, which just puts a second byte into the pipe.
    void stop() { [[maybe_unused]] const auto n = ::write(stop_[1], "s", 1); }
    // Each report after this one says the record could not be kept.
    void recordsFail()
    {
        // The report reads this flag on another thread, under the same lock.
        std::lock_guard lock(mutex_);
        keepRecording_ = false;
    }
    // Can be asked repeatedly, but not after summary(), which leaves the future without a result.
    bool ended(milliseconds within) { return done_.wait_for(within) == std::future_status::ready; }
    WatchSummary summary()
    {
        // A loop still running after five seconds is recorded as a failure, but get() then goes on
        // waiting for it. Call summary() once per Loop, since get() gives up the result.
        EXPECT_TRUE(ended(milliseconds(5000)));
        return done_.get();
    }
    std::vector<WatchOutcome> outcomes(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        // When the time runs out the copy holds fewer than count outcomes, and it may hold more if
        // others were reported meanwhile, so tests check the size themselves.
        reported_.wait_for(lock, std::chrono::seconds(5), [&] { return outcomes_.size() >= count; });
        return outcomes_;
    }

private:
    // The loop watches the read end, stop_[0]; stop() writes to stop_[1].
    int stop_[2] = {-1, -1};
    std::unique_ptr<DeviceWatcher> watcher_;
    Configure configure_;
    Report report_;
    // Guards outcomes_ and keepRecording_, which the loop and the test both use.
    std::mutex mutex_;
    std::condition_variable reported_;
    std::vector<WatchOutcome> outcomes_;
    bool keepRecording_ = true;
    // Declared last, so it is destroyed first: the future of an async call waits for its thread
    // before the members that thread uses are gone.
    std::future<WatchSummary> done_;
};

// Success is only the default: given another status it builds a failed result, as the summary test
// does with kVerifyFailed.
WatchRecord okRecord(const std::string& port, int status = kOk, bool unchanged = false)
{
    WatchRecord record;
    record.result.port = port;
    record.result.status = status;
    record.result.unchanged = unchanged;
    return record;
}

// Calls of the stand-in, each held until the test lets it go.
class Gate {
public:
    // The port is noted before the wait, so arrivedAt() also counts calls still being held. Once
    // the gate is open, later calls pass straight through. The time limit lets a broken test fail
    // instead of hanging.
    void arrive(const std::string& port)
    {
        std::unique_lock lock(mutex_);
        arrived_.push_back(port);
        // Held calls and arrivedAt() sleep on the same condition variable, so all are woken;
        // waking one might pick a sleeper whose condition has not changed.
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return open_; });
    }
    bool arrivedAt(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return arrived_.size() >= count; });
    }
    // There is no way to close the gate again, so a second round needs a new Gate.
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Calls that were let go still count, as nothing is taken out of the list.
    std::size_t calls()
    {
        std::lock_guard lock(mutex_);
        return arrived_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> arrived_;
    bool open_ = false;
};

TEST(WatchLoop, DeviceGoneWhileBeingConfiguredIsConfiguredAgainOnlyIfItCameBack)
{
    for (const bool cameBack : {false, true}) {
        SCOPED_TRACE(cameBack ? "came back" : "stayed away");
        TempDir dir;
        Gate gate;
        // Declared after the gate, so it is destroyed first, and its destructor waits for the loop
        // while the gate still exists.
        Loop loop(dir, [&](const std::string& port, const std::stop_token&) {
            gate.arrive(port);
            return std::optional(okRecord(port));
        });
        touch(dir / "module-a");
        // The device must be in the middle of its configuration before it is removed; otherwise
        // the loop might not have seen it at all.
        ASSERT_TRUE(gate.arrivedAt(1));
        fs::remove(dir / "module-a");
        if (cameBack)
            touch(dir / "module-a");
        // Events are taken in order: once this one is being configured, the
        // loop has heard of the first device's going and coming back.
        touch(dir / "module-z");
        ASSERT_TRUE(gate.arrivedAt(2));
        gate.open();
        // Staying away gives two calls, module-a and module-z. Coming back adds a second call for
        // module-a, which makes three.
        const std::size_t expected = cameBack ? 3 : 2;
        EXPECT_EQ(loop.outcomes(expected).size(), expected);
        // The expected reports are already in, so the stop cuts none of them short.
        loop.stop();
        EXPECT_EQ(loop.summary().configured, static_cast<int>(expected));
        // The gate counts calls and not reports, so an extra attempt that was never reported would
        // show here.
        EXPECT_EQ(gate.calls(), expected);
    }
}

TEST(WatchLoop, DevicesAreConfiguredSideBySide)
{
    TempDir dir;
    std::mutex mutex;
    std::condition_variable allIn;
    int inside = 0;
    // Each one waits for the other two: one at a time, none would get there.
    Loop loop(
        dir,
        [&](const std::string& port, const std::stop_token&) {
            std::unique_lock lock(mutex);
            // The number is not lowered again, so the condition stays true for a thread that wakes
            // after another has left.
            ++inside;
            allIn.notify_all();
            // Handled one by one, the first device would wait five seconds, see inside at 1 and
            // return kLineFailed, which the count of failures below would catch.
            const bool together = allIn.wait_for(lock, std::chrono::seconds(5), [&] { return inside == 3; });
            return std::optional(okRecord(port, together ? kOk : kLineFailed));
        },
        3);
    for (const char* name : {"module-a", "module-b", "module-c"})
        touch(dir / name);
    const WatchSummary summary = loop.summary();
    EXPECT_EQ(summary.configured, 3);
    EXPECT_EQ(summary.failed, 0);
}

TEST(WatchLoop, StopLetsAWriteFinishLeavesAWaitingModuleAndTakesNoNewOne)
{
    TempDir dir;
    Gate writing;
    Gate waiting; // opened at once: it only counts who has begun
    waiting.open();
    std::atomic<int> calls{0};
    Loop loop(dir, [&](const std::string& port, std::stop_token stop) -> std::optional<WatchRecord> {
        ++calls;
        if (port.ends_with("module-w")) {
            writing.arrive(port);
            return okRecord(port);
        }
        waiting.arrive(port);
        std::mutex m;
        // The wait that takes a stop token exists only on condition_variable_any, not on
        // condition_variable.
        std::condition_variable_any never;
        std::unique_lock lock(m);
        // Nobody notifies and the condition stays false, so the wait ends at the stop request, or
        // after ten seconds if none comes. The empty result tells the loop that this module was
        // left alone.
        never.wait_for(lock, std::move(stop), std::chrono::seconds(10), [] { return false; });
        return std::nullopt;
    });
    touch(dir / "module-w");
    touch(dir / "module-p");
    // Both must be under way before the stop, else the second is simply
    // never taken and the test would see a different case.
    ASSERT_TRUE(writing.arrivedAt(1));
    ASSERT_TRUE(waiting.arrivedAt(1));
    loop.stop();
    // The gate still holds module-w here, so a loop that ended now would have abandoned it in the
    // middle of its write.
    EXPECT_FALSE(loop.ended(milliseconds(300))) << "it did not wait for the write";
    // Appears after the stop; were it taken, calls would reach 3.
    touch(dir / "module-late");
    writing.open();
    const WatchSummary summary = loop.summary();
    EXPECT_EQ(summary.configured, 1);
    // A module left waiting is listed as stopped and does not count as configured.
    EXPECT_EQ(summary.stoppedPorts, std::vector<std::string>{dir / "module-p"});
    EXPECT_EQ(calls, 2);
    // The stopped module is reported as well as the written one, hence two outcomes.
    EXPECT_EQ(loop.outcomes(2).size(), 2u);
}

TEST(WatchLoop, RecordThatCannotBeKeptEndsTheWatch)
{
    TempDir dir;
    Loop loop(dir, [](const std::string& port, const std::stop_token&) { return std::optional(okRecord(port)); });
    touch(dir / "module-a");
    // The first report must be in before the flag changes, or module-a's record could be refused
    // too.
    ASSERT_EQ(loop.outcomes(1).size(), 1u);
    EXPECT_FALSE(loop.ended(milliseconds(300))) << "ended while its records were kept";
    loop.recordsFail();
    touch(dir / "module-b");
    EXPECT_TRUE(loop.ended(milliseconds(5000)));
    const WatchSummary summary = loop.summary();
    // The module whose record was lost still counts as configured; notRecorded names it
    // separately.
    EXPECT_EQ(summary.configured, 2);
    EXPECT_EQ(summary.notRecorded, std::vector<std::string>{dir / "module-b"});
}

TEST(WatchLoop, SummaryCountsEachResultAndKeepsTheFirstFailure)
{
    TempDir dir;
    const std::map<std::string, WatchRecord> results = {
        {"module-1", okRecord("module-1")},
        {"module-2", okRecord("module-2", kOk, true)},
        {"module-3", okRecord("module-3", kVerifyFailed)},
        {"module-4", okRecord("module-4", kNoModule)},
    };
    Loop loop(
        dir,
        [&](const std::string& port, const std::stop_token&) -> std::optional<WatchRecord> {
            // An exception from the configuration must count as this device's failure and must not
            // end the watch's thread.
            if (port.ends_with("module-5"))
                throw std::runtime_error("out of memory");
            return results.at(fs::path(port).filename());
        },
        5);
    for (int i = 1; i <= 5; ++i) {
        touch(dir / ("module-" + std::to_string(i)));
        // Waiting for each report before the next device appears fixes the order; side by side,
        // the first failure would be a matter of chance.
        ASSERT_EQ(loop.outcomes(i).size(), static_cast<std::size_t>(i));
    }
    const WatchSummary s = loop.summary();
    EXPECT_EQ(s.configured, 1);
    EXPECT_EQ(s.unchanged, 1);
    // Modules 3, 4 and 5 fail, the last by its exception. With one configured and one unchanged
    // that accounts for all five.
    EXPECT_EQ(s.failed, 3);
    EXPECT_EQ(s.failedPorts, (std::vector<std::string>{dir / "module-3", dir / "module-4", dir / "module-5"}));
    // Module 3 failed first, so its status stays although modules 4 and 5 fail later with other
    // ones.
    EXPECT_EQ(s.status, kVerifyFailed);
    const auto last = loop.outcomes(5).back();
    ASSERT_TRUE(last.record);
    EXPECT_EQ(last.record->result.status, kFileError);
    EXPECT_EQ(last.record->result.error, "stopped: out of memory");
}

// ------------------------------------------------------------ the write it runs

struct UnchangedCase {
    const char* name;
    std::uint16_t held; // register 9; the request sets -6 dBm: 9852
    int loseReply;      // the query whose reply is lost (-1: none)
    int status;
    bool unchanged;
    // Counts frames that change a register or the line format; frames below counts everything
    // sent, queries included.
    std::size_t writeFrames;
    std::size_t frames;
    const char* says; // the result's done, or its error in part
};

void PrintTo(const UnchangedCase& c, std::ostream* os) { *os << c.name; }

class UnchangedWrite : public CliOnLine, public ::testing::WithParamInterface<UnchangedCase> {};

TEST_P(UnchangedWrite, SendsNoWriteFrameNorSecondRead)
{
    const UnchangedCase& c = GetParam();
    // The simulated module gets its register and its lost reply before the job runs, so the first
    // read already meets them.
    server().withModule([&](sim::ModuleSim& m) {
        m.setReg(9, c.held);
        m.options().loseReply = c.loseReply;
    });
    Job job;
    job.command = findCommand("import", "");
    job.request.positions[OptionList::Power] = 2;
    const PortResult r = runOnPort(job, port());
    EXPECT_EQ(r.status, c.status) << r.error;
    EXPECT_EQ(r.unchanged, c.unchanged);
    // The text to search is in done on success and in error otherwise; both are printed if it is
    // not found.
    EXPECT_NE((r.status == kOk ? r.done : r.error).find(c.says), std::string::npos) << r.done << r.error;
    const std::vector<Frame> sent = frames();
    // Each comparison adds 0 or 1, going by the op code in the frame's first byte.
    std::size_t writes = 0;
    for (const Frame& f : sent)
        writes += f[0] == op::WRITE_REG || f[0] == op::WRITE_COM_FORMAT;
    EXPECT_EQ(writes, c.writeFrames);
    EXPECT_EQ(sent.size(), c.frames);
    // The lost reply leaves no complete read, so the words are checked for successes only.
    if (r.status == kOk) {
        ASSERT_TRUE(r.words);
        // Holds for both starting values: 0x9850 was written over and 0x9852 was already there.
        EXPECT_EQ(r.words->deviationPower, 0x9852);
        EXPECT_TRUE(r.verified);
    }
}

// One read takes 5 queries. A module that differs costs 5 for the read, 5 writes and 5 for the
// second read, so 15 frames; one that already matches stops after the first 5. Losing the third
// reply ends the job after 3 frames, before any write.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnchangedWrite,
    ::testing::Values(UnchangedCase{"module_holds_it", 0x9852, -1, kOk, true, 0, 5, "unchanged, verified"},
                      UnchangedCase{"module_differs", 0x9850, -1, kOk, false, 5, 15, "written and verified"},
                      // The eighth query would be the second read's third: there is none.
                      UnchangedCase{"no_second_read_to_lose", 0x9852, 8, kOk, true, 0, 5, "unchanged, verified"},
                      UnchangedCase{"reply_lost_before_it", 0x9852, 3, kNoModule, false, 0, 3, "nothing was written"}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ the log

TEST(WatchLog, TimeIsUtcWithMilliseconds)
{
    // The time before 1970 needs rounding down: -1 ms is second -1 plus 999 ms, where rounding
    // toward zero would give second 0 and a negative remainder. The others cover a leap day in a
    // century year and a date beyond 32-bit seconds.
    const std::vector<std::pair<long long, const char*>> cases = {
        {0, "1970-01-01T00:00:00.000Z"},
        {951868799999, "2000-02-29T23:59:59.999Z"},
        {1797932700123, "2026-12-22T09:45:00.123Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
        {4102444800000, "2100-01-01T00:00:00.000Z"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(utcTimeText(std::chrono::system_clock::time_point(milliseconds(ms))), text);
}

TEST(WatchLog, RecordNamesTheResultAndItsWords)
{
    // The two sets differ in the third word alone, 0x9850 against 0x9852.
    const SettingsWords before{0x80D8, 0xA620, 0x9850, 0x94A0, 0x5300};
    const SettingsWords after{0x80D8, 0xA620, 0x9852, 0x94A0, 0x5300};
    struct Case {
        const char* result;
        int status;
        bool unchanged;
        std::optional<SettingsWords> before, after;
    };
    // Success with different words is "configured", success with equal words and the flag set is
    // "unchanged", and a nonzero status is "failed", here without any words read.
    for (const Case& c : {Case{"configured", kOk, false, before, after}, Case{"unchanged", kOk, true, after, after},
                          Case{"failed", kNoModule, false, std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.result);
        WatchRecord record;
        record.time = std::chrono::system_clock::time_point(milliseconds(1797932700123));
        record.result.port = "/dev/ttyUSB3";
        record.result.status = c.status;
        record.result.unchanged = c.unchanged;
        record.result.error = c.status ? "nothing answers" : "";
        record.result.before = c.before;
        record.result.words = c.after;
        record.adapter.device = "/dev/ttyUSB3";
        record.adapter.byId = "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0";
        record.duration = milliseconds(734);
        const auto j = recordJson(record);
        EXPECT_EQ(j["time"], "2026-12-22T09:45:00.123Z");
        EXPECT_EQ(j["port"], "/dev/ttyUSB3");
        EXPECT_EQ(j["device"], "/dev/ttyUSB3");
        EXPECT_EQ(j["by_id"], *record.adapter.byId);
        // The serial was not set, and the key must still be there with null. The object is const,
        // so looking up a missing key would not be allowed.
        EXPECT_TRUE(j["adapter_serial"].is_null());
        EXPECT_EQ(j["result"], c.result);
        EXPECT_EQ(j["ok"], c.status == kOk);
        EXPECT_EQ(j["status"], c.status);
        // Unlike the other keys, this one is left out on success.
        EXPECT_EQ(j.contains("error"), c.status != kOk);
        // The nullptr turns into a JSON null, so words that were not read are expected as null
        // under a key that is present.
        EXPECT_EQ(j["before"], c.before ? wordsJson(*c.before) : nullptr);
        EXPECT_EQ(j["after"], c.after ? wordsJson(*c.after) : nullptr);
        EXPECT_EQ(j["duration_ms"], 734);
    }
}

TEST(WatchLog, SharedLogKeepsWhatWasThereAndEveryLineWhole)
{
    TempDir dir;
    const std::string path = dir / "line.log";
    // The temporary stream closes here, so the line is in the file before either log opens it.
    std::ofstream(path) << "{\"earlier\":true}\n";
    // Two logs on one file, as two watch processes have it, each written from two threads.
    AppendLog logs[2];
    for (AppendLog& log : logs)
        ASSERT_EQ(log.open(path), "");
    constexpr int kLines = 400;
    // Makes every line longer than 300 bytes, so that a line written in pieces has more chance of
    // being split by another writer.
    const std::string padding(300, 'x');
    {
        // The threads join at the end of this block, so the file is complete before it is read
        // back.
        std::vector<std::jthread> writers;
        writers.reserve(4);
        for (int w = 0; w < 4; ++w)
            writers.emplace_back([&, w] {
                // Writers 0 and 2 share the first log, 1 and 3 the second, which puts both threads
                // within one log and separate logs on one file to the test.
                for (int i = 0; i < kLines; ++i)
                    EXPECT_EQ(logs[w % 2].append(nlohmann::json{{"w", w}, {"i", i}, {"pad", padding}}.dump()), "");
            });
    }
    std::ifstream in(path);
    std::string line;
    // The old line still being first shows that opening the log appends and does not truncate.
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "{\"earlier\":true}");
    std::set<std::pair<int, int>> seen;
    while (std::getline(in, line)) {
        // With the last argument false a broken line gives a discarded value instead of an
        // exception, so the check below can print its start.
        const auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line.substr(0, 80);
        seen.emplace(j["w"].get<int>(), j["i"].get<int>());
    }
    // Four writers with 400 lines make 1600 different pairs; a lost line would leave the set
    // smaller.
    EXPECT_EQ(seen.size(), 4u * kLines);

    AppendLog missing;
    // The folder does not exist, so opening must fail, and the failure comes back as text, where
    // an empty string means success.
    EXPECT_NE(missing.open(dir / "none/line.log").find("cannot open the log"), std::string::npos);
}

// ------------------------------------------------------------ adapter identity

// A machine's /dev in miniature: one USB adapter with a by-id name, one
// on-board UART without.
TEST(ByIdName, IsTheLinkThatLeadsToTheSameDevice)
{
    TempDir root;
    fs::create_directories(root / "dev/serial/by-id");
    touch(root / "dev/ttyUSB0");
    touch(root / "dev/ttyS0");
    // Written as the machine itself would name it, without the test's root in front.
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9XK2-if00-port0";
    // Dropping the leading slash lets the name be joined below the root. The link's target counts
    // from dev/serial/by-id, so two steps up lead to dev/ttyUSB0.
    fs::create_symlink("../../ttyUSB0", root / byId.substr(1));
    // Asking by the device or by the link itself gives the same name; a device without a link and
    // a port that does not exist both give nothing.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {root / "dev/ttyUSB0", byId},
        {root / byId.substr(1), byId},
        {root / "dev/ttyS0", std::nullopt},
        {root / "dev/none", std::nullopt},
    };
    for (const auto& [port, expected] : cases) {
        SCOPED_TRACE(port);
        // The root is where the lookup takes place, but it must not appear in the answer.
        EXPECT_EQ(byIdName(port, root.path().string()), expected);
    }
}

} // namespace
} // namespace qvlk::cli::test
