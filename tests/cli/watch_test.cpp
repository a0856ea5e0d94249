// qvlk watch run as the production line runs it: a process of its own, with
// simulated adapters whose links come and go in the folder its glob names.

#include "cli/exit_status.h"
#include "cli/stop_signal.h"
#include "cli_fixture.h"
#include "platform/conversions.h"
#include "serial/op_codes.h"
#include "watch_process.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace qvlk::cli::test {
namespace {

using Json = nlohmann::json;
using std::chrono::milliseconds;

// Counts the frames that would change what a module holds: register writes, communication format
// writes and a restore of the defaults. Reads and probes do not count, so 0 means the module was
// left as it was and 5 is one full pass of the profile.
std::size_t writeFrames(const std::vector<Frame>& frames)
{
    std::size_t n = 0;
    // Each comparison is true for at most one op code, so a frame adds 0 or 1 to the sum.
    for (const Frame& f : frames)
        n += f[0] == op::WRITE_REG || f[0] == op::WRITE_COM_FORMAT || f[0] == op::RESTORE_DEFAULTS;
    return n;
}

// Milliseconds since the epoch of a record's UTC time text.
long long epochMs(const std::string& text)
{
    std::tm t{};
    int ms = 0;
    // The text is split by hand because struct tm has no place for milliseconds; they go to ms and
    // are added after the conversion.
    std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                &t.tm_sec, &ms);
    // A struct tm counts years from 1900 and months from 0, so 2024-03 becomes year 124 and month
    // 2.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // timegm reads the fields as UTC whatever TZ says, where mktime would shift them by the local
    // zone.
    return static_cast<long long>(::timegm(&t)) * 1000 + ms;
}

// One adapter socket: a simulator whose link is the socket's name.
struct Socket {
    // The simulator's thread calls onFrame and counts under the mutex: it is
    // stopped before they go.
    ~Socket() { server.reset(); }
    // Guards the frame count, which the simulator's thread raises. onFrame is called without this
    // lock.
    std::mutex mutex;
    std::condition_variable framesCame;
    std::size_t frames = 0;
    // Runs on the simulator's thread for every frame received, before that frame is counted. It is
    // set before the server first starts and not changed after that, so it needs no lock.
    std::function<void(const Frame&)> onFrame;
    std::unique_ptr<sim::PtyServer> server;
};

// Gives each test a fresh folder with a profile and an empty sockets folder, in which links named
// module-NAME appear and vanish as simulators start and stop. The watch finds them through glob(),
// while a test reaches the simulator behind a link by its short name.
class Watch : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(folder_ / "sockets");
        // The stream is a temporary, closed at the end of this statement, so the profile is whole
        // on disk before a program reads it. Its power of -6 is what the tests find again in the
        // records.
        std::ofstream(folder_ / "line.json") << R"({"format": "qvlk-profile", "version": 1,
            "settings": {"frequency_MHz": 433.92, "power_dBm": -6, "baud_rate_bps": 9600}})";
    }
    std::string glob() const { return folder_ / "sockets/module-*"; }
    std::string profile() const { return folder_ / "line.json"; }
    std::string socketPath(const std::string& name) const { return folder_ / ("sockets/module-" + name); }

    // Plugs an adapter into the socket, a new one or the one pulled out before.
    Socket& plug(const std::string& name, sim::Options options = {}, std::function<void(const Frame&)> onFrame = {})
    {
        // The lookup leaves a null pointer for a new name, and that tells a first plug from a
        // later one. For a known name the same simulator starts again with its words and its
        // frames, and the options and onFrame given then are ignored.
        auto& socket = sockets_[name];
        if (!socket) {
            socket = std::make_unique<Socket>();
            socket->server = std::make_unique<sim::PtyServer>(options);
            socket->server->setLink(socketPath(name));
            socket->onFrame = std::move(onFrame);
            // The lambda keeps a plain pointer. It stays good because the map owns the Socket
            // through a unique_ptr, so adding more sockets does not move it.
            Socket* s = socket.get();
            socket->server->setFrameLog([s](const Frame& frame) {
                if (s->onFrame)
                    s->onFrame(frame);
                // The lock is taken after onFrame has returned, so a slow callback does not hold
                // up a thread that wants the count.
                std::lock_guard lock(s->mutex);
                ++s->frames;
                s->framesCame.notify_all();
            });
        }
        // Started last, so the link name and the frame log are in place before the first frame can
        // come in.
        socket->server->start();
        return *socket;
    }
    // Stops the simulator but keeps its Socket, so that the frames and words can still be looked
    // at and plug() can bring the same module back. A name that was never plugged throws from
    // at().
    void pull(const std::string& name) { sockets_.at(name)->server->stop(); }
    // Pulls the adapter out when it goes out of scope.
    class Unplug {
    public:
        Unplug(Watch& watch, std::string name) : watch_(watch), name_(std::move(name)) {}
        // Being a destructor, it also runs when a failed ASSERT leaves the test early. It needs
        // the socket to have been plugged under this name.
        ~Unplug() { watch_.pull(name_); }
        Unplug(const Unplug&) = delete;
        Unplug& operator=(const Unplug&) = delete;

    private:
        Watch& watch_;
        std::string name_;
    };
    bool framesArrive(const std::string& name, std::size_t count)
    {
        Socket& s = *sockets_.at(name);
        std::unique_lock lock(s.mutex);
        return s.framesCame.wait_for(lock, std::chrono::seconds(5), [&] { return s.frames >= count; });
    }
    template <class F>
    auto module(const std::string& name, F&& f)
    {
        // Hands f to the simulator and passes its result on. The return type is a plain auto, so
        // the caller gets a value and not a reference into the module.
        return sockets_.at(name)->server->withModule(std::forward<F>(f));
    }
    std::vector<Frame> frames(const std::string& name)
    {
        // The lambda returns by value, so the test compares a copy while the simulator may go on
        // adding frames.
        return module(name, [](sim::ModuleSim& m) { return m.frames(); });
    }
    std::string heldWord(const std::string& name, int reg)
    {
        // Four hex digits, the form in which the records give a word, so the two compare as text.
        return hexText(module(name, [&](sim::ModuleSim& m) { return m.reg(reg); }), 4);
    }

    // The next line of standard output as JSON; a failed parse fails the test.
    static Json record(WatchProcess& watch)
    {
        // A line that does not come in time marks the test as failed without ending it, and an
        // empty object is returned in its place.
        const auto line = watch.outLine();
        if (!line) {
            ADD_FAILURE() << "no line from qvlk watch in time";
            return Json::object();
        }
        return Json::parse(*line);
    }

    // Declared before sockets_, and so destroyed after it: the simulators are stopped while the
    // folder that holds their links still exists.
    TempDir folder_;
    std::map<std::string, std::unique_ptr<Socket>> sockets_;
};

// Shows that a module is handled once for each time its adapter appears, and not once for each
// look at the folder. With --count 2 the watch ends by itself after the second result.
TEST_F(Watch, PresentModuleIsConfiguredOnceAndAgainOnlyAfterItsAdapterCameBack)
{
    plug("a");
    WatchProcess watch({"--profile", profile(), "--port", glob(), "--json", "--count", "2"});
    ASSERT_TRUE(watch.ready());
    const Json first = record(watch);
    EXPECT_EQ(first["port"], socketPath("a"));
    EXPECT_EQ(first["result"], "configured");
    EXPECT_EQ(first["status"], kOk);
    EXPECT_EQ(first["settings"]["power_dBm"], -6);
    EXPECT_EQ(first["before"]["deviation_power"], "9850");
    // The record's word is compared with what the simulator itself holds, so a record that merely
    // repeats the intended value would not pass.
    EXPECT_EQ(first["after"]["deviation_power"], heldWord("a", 9));
    EXPECT_NE(first["after"]["deviation_power"], "9850");

    // A repeat would print another record, so silence for 800 ms is the evidence that none was
    // made.
    EXPECT_FALSE(watch.outLine(milliseconds(800))) << "configured again while its adapter stayed in";

    // A new module in the same socket: back at its defaults.
    pull("a");
    // The simulator kept the words of the first pass. Without this reset the second pass would
    // find the profile already there and report unchanged instead of configured.
    module("a", [](sim::ModuleSim& m) { m.setReg(9, sim::kDefaultDeviationPower); });
    plug("a");
    const Json second = record(watch);
    EXPECT_EQ(second["result"], "configured");
    EXPECT_EQ(second["before"]["deviation_power"], "9850");
    EXPECT_EQ(second["after"]["deviation_power"], heldWord("a", 9));

    // The summary is one more line of JSON after the last result. Since it is the next line read,
    // no third result came before it.
    const Json summary = record(watch)["summary"];
    EXPECT_EQ(summary["configured"], 2);
    EXPECT_EQ(summary["failed"], 0);
    EXPECT_EQ(watch.exitStatus(), kOk);
}

// Takes one watch through two good modules, one that never answers and one that is refused after
// its read, and checks that a failure does not keep the later modules from being handled.
TEST_F(Watch, ModulesPluggedOneAfterAnotherAreEachOnRecordWithTheStatusOfAnImport)
{
    const std::string log = folder_ / "line.log";
    ::setenv("TZ", "XYZ-9", 1); // nine hours east: the record must still say UTC
    // A program gets its environment when it is started, so TZ is set just around this constructor
    // and does not change the time zone of the later tests. --count 4 takes in failures as well:
    // two configured and two failed end the watch.
    WatchProcess watch(
        {"--profile", profile(), "--port", glob(), "--json", "--count", "4", "--wait", "1", "--log", log});
    ::unsetenv("TZ");
    ASSERT_TRUE(watch.ready());
    // d holds a bandwidth code that names no item, which the profile leaves alone.
    const std::vector<std::pair<std::string, sim::Options>> modules = {{"a", {}},
                                                                       {"b", {.silent = true}},
                                                                       {"c", {}},
                                                                       {"d", {}}};
    std::vector<std::string> printed;
    // The record of each module is awaited before the next one is plugged. That fixes the order of
    // the lines, and the checks on the log below rely on it when they match line i with
    // modules[i].
    for (const auto& [name, options] : modules) {
        Socket& socket = plug(name, options);
        if (name == "d")
            socket.server->withModule([](sim::ModuleSim& m) { m.setReg(5, 0x94E0); });
        const auto line = watch.outLine();
        ASSERT_TRUE(line) << "no record for module " << name;
        printed.push_back(*line);
    }
    const Json summary = record(watch)["summary"];
    // Here b failed with kNoModule and d, later, with kUsage. The run as a whole ends with the
    // status of b, while the record of d keeps its own.
    EXPECT_EQ(watch.exitStatus(), kNoModule);
    EXPECT_EQ(summary["configured"], 2);
    EXPECT_EQ(summary["failed"], 2);
    EXPECT_EQ(summary["failed_ports"], Json::array({socketPath("b"), socketPath("d")}));
    EXPECT_EQ(summary["status"], kNoModule);
    EXPECT_EQ(writeFrames(frames("b")), 0u);
    EXPECT_EQ(writeFrames(frames("d")), 0u);
    // A module that needs the write: its read (the probe its first query), the five words, the read that verifies.
    std::vector<Frame> configured = kReadFrames;
    for (const Frame& f :
         {Frame{op::WRITE_REG, 1, 0x80, 0xD8}, Frame{op::WRITE_REG, 3, 0xA6, 0x20}, Frame{op::WRITE_REG, 9, 0x98, 0x52},
          Frame{op::WRITE_REG, 5, 0x94, 0xA0}, Frame{op::WRITE_COM_FORMAT, 0, 0x53, 0x00}})
        configured.push_back(f);
    configured.insert(configured.end(), kReadFrames.begin(), kReadFrames.end());
    // Comparing the whole list checks the order too, and that no separate probe or repeated query
    // was sent around the write.
    EXPECT_EQ(frames("a"), configured);

    // Read after exitStatus() has seen the watch end, so no line can still be on its way to the
    // file.
    std::ifstream in(log);
    std::vector<std::string> logged;
    for (std::string line; std::getline(in, line);)
        logged.push_back(line);
    // An ASSERT, because the loop below uses the line number as an index into modules. It also
    // requires the log to hold the very text that was printed, without the summary.
    ASSERT_EQ(logged, printed);
    const std::regex utcMs(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    const long long now = static_cast<long long>(std::time(nullptr)) * 1000;
    for (std::size_t i = 0; i < logged.size(); ++i) {
        const std::string& name = modules[i].first;
        SCOPED_TRACE(logged[i]);
        const Json r = Json::parse(logged[i]);
        EXPECT_EQ(r["port"], socketPath(name));
        EXPECT_TRUE(std::regex_match(r["time"].get<std::string>(), utcMs));
        // A local time labelled as UTC would be nine hours off, 32,400,000 ms, far beyond the
        // 60,000 allowed here. The allowance covers the run of the test and the whole seconds of
        // now.
        EXPECT_LT(std::llabs(epochMs(r["time"]) - now), 60000);
        // The port is the link that the glob matched, while the device is the pseudo-terminal
        // behind it.
        EXPECT_EQ(r["device"], sockets_.at(name)->server->path());
        // A pseudo-terminal has no by-id name and no USB adapter.
        EXPECT_TRUE(r["by_id"].is_null());
        EXPECT_TRUE(r["adapter_serial"].is_null());
        EXPECT_TRUE(r["duration_ms"].is_number_integer());
        EXPECT_GE(r["duration_ms"].get<int>(), 0);
        if (name == "b") {
            EXPECT_EQ(r["result"], "failed");
            EXPECT_EQ(r["status"], kNoModule);
            EXPECT_NE(r["error"].get<std::string>().find("nothing answers"), std::string::npos);
            EXPECT_TRUE(r["after"].is_null());
            // It was given the whole --wait to answer.
            EXPECT_GE(r["duration_ms"].get<int>(), 1000);
        } else if (name == "d") {
            EXPECT_EQ(r["result"], "failed");
            EXPECT_EQ(r["status"], kUsage);
            EXPECT_NE(r["error"].get<std::string>().find("bandwidth holds code 7, which names no item"),
                      std::string::npos);
            // The refusal comes after the read, so the record can show the word that caused it.
            // The low byte E0 has 111 in its top three bits, the 7 that the error names.
            EXPECT_EQ(r["before"]["bandwidth"], "94E0");
            EXPECT_EQ(heldWord("d", 5), "94E0");
        } else {
            EXPECT_EQ(r["result"], "configured");
            EXPECT_EQ(r["status"], kOk);
            EXPECT_EQ(r["before"]["deviation_power"], "9850");
            EXPECT_EQ(r["after"]["deviation_power"], heldWord(name, 9));
        }
    }
}

// A log on /dev/full takes no line: the record is not lost but goes to
// standard error whole, and the summary names the module as not recorded.
class WatchLogFull : public Watch, public ::testing::WithParamInterface<bool> {};

// Writing to /dev/full fails with ENOSPC though opening it works, so the watch starts normally and
// meets the error at its first record.
TEST_P(WatchLogFull, RecordGoesToStandardErrorAndSummaryNamesItsModule)
{
    const bool json = GetParam();
    plug("a");
    // There is no --count here: the failed log write is what ends the watch.
    std::vector<std::string> arguments = {"--profile", profile(), "--port", glob(), "--log", "/dev/full"};
    if (json)
        arguments.emplace_back("--json");
    WatchProcess watch(arguments);
    ASSERT_TRUE(watch.ready());
    const std::string port = socketPath("a");
    // The result appears on standard output even though the log could not take it.
    const auto shown = watch.outLine();
    ASSERT_TRUE(shown);
    EXPECT_EQ(watch.errLine(milliseconds(5000)),
              "qvlk: cannot write the log /dev/full: " + std::string(std::strerror(ENOSPC)) +
                  "; the watch stops; the record follows");
    const auto kept = watch.errLine(milliseconds(5000));
    ASSERT_TRUE(kept);
    // What follows the message is JSON in both modes, so the text mode loses nothing that the log
    // would have held.
    const Json r = Json::parse(*kept);
    EXPECT_EQ(r["port"], port);
    EXPECT_EQ(r["result"], "configured");
    EXPECT_EQ(r["after"]["deviation_power"], heldWord("a", 9));
    if (json) {
        EXPECT_EQ(Json::parse(*shown), r);
        const Json summary = record(watch)["summary"];
        EXPECT_EQ(summary["configured"], 1);
        // The module still counts as configured, because its words were written. It is named here
        // as well, and the status becomes kFileError so that a script notices the gap in the log.
        EXPECT_EQ(summary["not_recorded"], Json::array({port}));
        EXPECT_EQ(summary["status"], kFileError);
    } else {
        EXPECT_EQ(watch.outLine(), "watch: 1 configured, 0 unchanged, 0 failed; configured, not recorded: " + port);
    }
    EXPECT_EQ(watch.exitStatus(), kFileError);
}

// Bool() gives false and then true, so the suite runs once for the text output and once for
// --json.
INSTANTIATE_TEST_SUITE_P(Output, WatchLogFull, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "json" : "text"; });

// A module that already holds the profile's words must not be written again, and its result still
// counts towards --count.
TEST_F(Watch, ModuleHoldingTheProfileIsUnchangedByOneWholeRead)
{
    Socket& a = plug("a");
    // The import puts the profile into the module first. Its frames are then cleared, so the list
    // checked below holds just those of the watch.
    ASSERT_EQ(qvlk({"import", profile(), "--port", a.server->path()}).status, kOk);
    module("a", [](sim::ModuleSim& m) { m.clearFrames(); });

    WatchProcess watch({"--profile", profile(), "--port", glob(), "--json", "--count", "1"});
    const Json r = record(watch);
    EXPECT_EQ(r["result"], "unchanged");
    EXPECT_EQ(r["status"], kOk);
    // An unchanged record carries both sides as well, and they are equal because nothing was
    // written in between.
    EXPECT_EQ(r["before"], r["after"]);
    EXPECT_EQ(r["after"]["deviation_power"], heldWord("a", 9));
    // One whole read, whose first query is the presence probe, and nothing more.
    EXPECT_EQ(frames("a"), kReadFrames);
    EXPECT_EQ(record(watch)["summary"]["unchanged"], 1);
    EXPECT_EQ(watch.exitStatus(), kOk);
}

// Two modules must overlap in time. Which of them finishes first is left open, so the test asks
// merely that the two ports differ.
TEST_F(Watch, ModulesPluggedAtTheSameMomentAreConfiguredSideBySide)
{
    WatchProcess watch({"--profile", profile(), "--port", glob(), "--json", "--count", "2"});
    ASSERT_TRUE(watch.ready());
    // Slow answers: one after the other they could not overlap.
    plug("a", sim::Options{.answerDelayMs = 15});
    plug("b", sim::Options{.answerDelayMs = 15});
    const Json one = record(watch), two = record(watch);
    EXPECT_EQ(one["result"], "configured");
    EXPECT_EQ(two["result"], "configured");
    EXPECT_NE(one["port"], two["port"]);
    const long long oneEnd = epochMs(one["time"]), twoEnd = epochMs(two["time"]);
    // A record's time is taken as its end, so time minus duration is its start. If the first ends
    // at 1000 and the second at 1100 after 900 ms, the second began at 200 and they overlapped;
    // one after the other it could not have begun before 1000.
    EXPECT_LT(twoEnd - two["duration_ms"].get<long long>(), oneEnd) << one << '\n' << two;
    EXPECT_EQ(record(watch)["summary"]["configured"], 2);
    EXPECT_EQ(watch.exitStatus(), kOk);
}

// Both adapters are in before the watch starts, so this also covers links that are already there.
// Module b supplies the single result that --count asks for while a is still being waited for.
TEST_F(Watch, CountEndsTheWatchAndAModuleNotYetAnsweringIsLeftAlone)
{
    plug("a", sim::Options{.silent = true});
    plug("b");
    WatchProcess watch({"--profile", profile(), "--port", glob(), "--json", "--count", "1", "--wait", "60"});
    const Json r = record(watch);
    EXPECT_EQ(r["port"], socketPath("b"));
    EXPECT_EQ(r["result"], "configured");
    const Json summary = record(watch)["summary"];
    EXPECT_EQ(summary["configured"], 1);
    // The silent module is neither a success nor a failure: it is listed apart and the exit status
    // stays kOk.
    EXPECT_EQ(summary["stopped_ports"], Json::array({socketPath("a")}));
    // The limit of 5 s lies far below the --wait of 60, so a watch that sat out the wait would
    // fail here.
    EXPECT_EQ(watch.exitStatus(milliseconds(5000)), kOk) << "it waited for the silent module";
    EXPECT_EQ(writeFrames(frames("a")), 0u);
}

// Runs the simulator as a program of its own and unplugs it by signals, so the link goes and comes
// back under the same name while the module's words stay.
TEST_F(Watch, AdapterPulledAndPluggedBackBySignalsIsHandledAgain)
{
    // qvlk-sim's own adapter: SIGUSR1 pulls it out, SIGUSR2 plugs it back and
    // prints the new line's path. The module keeps its words, so the second
    // time there is nothing to write.
    ChildProcess sim(QVLK_SIM_BINARY, {"--link", socketPath("a"), "--log"});
    // Waits for the simulator's first line of output before the watch is started.
    ASSERT_TRUE(sim.outLine(milliseconds(5000)));
    WatchProcess watch({"--profile", profile(), "--port", glob(), "--json", "--count", "2"});
    const Json first = record(watch);
    EXPECT_EQ(first["result"], "configured");
    sim.signal(SIGUSR1);
    sim.signal(SIGUSR2);
    // The line printed on plugging back confirms that SIGUSR2 took effect before a second record
    // is expected.
    ASSERT_TRUE(sim.outLine(milliseconds(5000))) << "not plugged back";
    const Json second = record(watch);
    EXPECT_EQ(second["result"], "unchanged");
    EXPECT_EQ(second["after"], first["after"]);
    EXPECT_EQ(record(watch)["summary"]["unchanged"], 1);
    EXPECT_EQ(watch.exitStatus(), kOk);

    // The frames the simulator took, in order: writes only in the first pass.
    sim.signal(SIGTERM);
    std::vector<std::string> received;
    // The simulator has been told to end, so the loop takes the lines that are left and stops when
    // no more come. From a line that starts with "rx " it keeps the two hex digits after it, the
    // frame's op code.
    while (const auto line = sim.errLine(milliseconds(2000)))
        if (line->starts_with("rx "))
            received.push_back(line->substr(3, 2));
    EXPECT_EQ(sim.exitStatus(), 0);
    const auto isWrite = [](const std::string& code) {
        return code == hexText(op::WRITE_REG, 2) || code == hexText(op::WRITE_COM_FORMAT, 2);
    };
    // Five writes make up one pass, so a sixth could come only from writing the unchanged module
    // again.
    EXPECT_EQ(std::count_if(received.begin(), received.end(), isWrite), 5) << "written in the second pass";
    // The second pass read the module twice (before, and to verify).
    const auto lastWrite = std::find_if(received.rbegin(), received.rend(), isWrite);
    // With reverse iterators this difference is the number of frames received after the last
    // write: the read that verified the first pass and all that the second pass sent.
    EXPECT_GE(lastWrite - received.rbegin(), 10);
}

// The programs of a ThreadSanitizer build carry a thread of the sanitizer's.
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
// The feature test sits in an #if of its own because a preprocessor without __has_feature cannot
// parse the call, even after a defined() in the same condition.
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

// What a process has cost so far, all its threads together.
struct Usage {
    long long cpuTicks = 0; // user and system, in clock ticks
    long long wakeups = 0;  // context switches: each time a thread ran again
};

// Adds up the counters of every thread found under /proc for this process. A thread that has ended
// is no longer listed and takes its counts with it, so a difference between two calls means
// something only while the threads stay the same.
Usage usageOf(pid_t pid)
{
    Usage usage;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream stat(task.path() / "stat");
        // The command name may itself hold spaces and parentheses, so the split starts after the
        // last closing one. The 2 skips that parenthesis and the space behind it.
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // Fields after the command's closing parenthesis: state is the 3rd, utime the 14th.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
        // The list starts at field 3, so field n is f[n - 3]: utime, the 14th, is f[11] and stime,
        // the 15th, is f[12]. The size check keeps a short line from being read past its end.
        if (f.size() > 12)
            usage.cpuTicks += std::stoll(f[11]) + std::stoll(f[12]);
        std::ifstream status(task.path() / "status");
        // Both kinds of switch count, since a thread that ran has to give up the processor again
        // either by itself or by force. stoll skips the blank space after the colon.
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
                usage.wakeups += std::stoll(line.substr(line.find(':') + 1));
    }
    return usage;
}

// Runs without --count, so the watch stays up after its one module until the SIGTERM at the end,
// which must end an idle watch with kOk.
TEST_F(Watch, CostsNoCpuAndWakesNoThreadWhileNothingChanges)
{
    plug("a");
    WatchProcess watch({"--profile", profile(), "--port", glob(), "--json"});
    ASSERT_TRUE(watch.ready());
    // A module done and its adapter left in: nothing more to do until a device comes or goes.
    ASSERT_EQ(record(watch)["result"], "configured");
    // Lets the threads finish what follows the printed record, so that this work is not counted as
    // idle cost.
    std::this_thread::sleep_for(milliseconds(200));
    const Usage before = usageOf(watch.pid());
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const Usage after = usageOf(watch.pid());
    // Ticks become milliseconds through the system's tick rate. At 100 ticks a second one tick is
    // 10 ms, so less work than a tick can show as 0; the wakeups are the finer measure.
    const long long cpuMs = (after.cpuTicks - before.cpuTicks) * 1000 / ::sysconf(_SC_CLK_TCK);
    RecordProperty("idle_cpu_ms_over_5_s", std::to_string(cpuMs));
    RecordProperty("idle_wakeups_over_5_s", std::to_string(after.wakeups - before.wakeups));
    std::cout << "idle over 5 s: " << cpuMs << " ms of CPU, " << after.wakeups - before.wakeups << " wakeups\n";
    // Anything that polled, at any pace, would wake a thread.
    if (kThreadSanitizer)
        std::cout << "wakeups not counted: ThreadSanitizer's own thread in the program wakes ten times a second\n";
    else
        EXPECT_EQ(after.wakeups, before.wakeups);
    EXPECT_EQ(cpuMs, 0);
    watch.signal(SIGTERM);
    EXPECT_EQ(watch.exitStatus(), kOk);
}

// ------------------------------------------------------------ a folder not there yet

// CPU and wakeups of a process over a time in which it should do nothing.
struct Idle {
    long long cpuMs = 0;
    long long wakeups = 0;
};

// Takes two readings of the counters and returns their difference. The short sleep before the
// first leaves out work still running from the start of the watch.
Idle idleOver(pid_t pid, std::chrono::seconds time)
{
    std::this_thread::sleep_for(milliseconds(200));
    const Usage before = usageOf(pid);
    std::this_thread::sleep_for(time);
    const Usage after = usageOf(pid);
    return {(after.cpuTicks - before.cpuTicks) * 1000 / ::sysconf(_SC_CLK_TCK), after.wakeups - before.wakeups};
}

// A station where no adapter was plugged in yet: udev makes /dev/serial/by-id
// with the first adapter and removes it with the last.
class WatchBeforeItsFolder : public Watch {
protected:
    // Two levels below the test's folder, and neither exists at the start, so the watch has to
    // notice the parent appear as well as the folder itself.
    std::string waited() const { return folder_ / "serial/by-id"; }
    std::string waitedGlob() const { return waited() + "/module-*"; }
    std::string linkIn(const std::string& name) const { return waited() + "/module-" + name; }
    // An adapter whose link is made in the folder waited for, once that is there.
    void plugIn(const std::string& name)
    {
        // Always makes a new simulator, even for a name used before, unlike plug(). The folder
        // must exist by the time of the start, for the link to be made in it.
        auto& socket = sockets_[name];
        socket = std::make_unique<Socket>();
        socket->server = std::make_unique<sim::PtyServer>(sim::Options{});
        socket->server->setLink(linkIn(name));
        socket->server->start();
    }
    // What the watch says once, after its "watching" line.
    std::string waitingLine(bool json) const
    {
        // The double braces make an object with this one key and not an array of two strings.
        return json ? Json{{"waiting_for_folder", waited()}}.dump()
                    : "qvlk: waiting for the folder " + waited() + " to appear";
    }
};

class WatchBeforeItsFolderSays : public WatchBeforeItsFolder, public ::testing::WithParamInterface<bool> {};

// Follows one watch through a folder that is missing, appears, vanishes with its last adapter and
// appears again, with one module configured each time.
TEST_P(WatchBeforeItsFolderSays, SoOnceAndConfiguresEachModuleOnce)
{
    const bool json = GetParam();
    const std::string log = folder_ / "line.log";
    std::vector<std::string> arguments{"--profile", profile(), "--port", waitedGlob(), "--count", "2", "--log", log};
    if (json)
        arguments.emplace_back("--json");
    WatchProcess watch(arguments);
    ASSERT_TRUE(watch.ready()) << "refused instead of waiting";
    EXPECT_EQ(watch.errLine(milliseconds(2000)), waitingLine(json));
    // An ASSERT inside a lambda leaves just the lambda, so a missing line is recorded as a failure
    // and the test goes on.
    const auto configured = [&](const std::string& name) {
        const auto line = watch.outLine();
        ASSERT_TRUE(line) << "no result for module " << name;
        if (json) {
            const Json r = Json::parse(*line);
            EXPECT_EQ(r["port"], linkIn(name));
            EXPECT_EQ(r["result"], "configured");
        } else {
            EXPECT_TRUE(line->starts_with(linkIn(name) + ": configured: ")) << *line;
        }
    };

    // Leaves the watch waiting for a while, so that the folder appears well after the start and
    // not during it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Both levels are made at once and the link follows directly, so a module whose link arrives
    // just behind its folder must not be missed.
    std::filesystem::create_directories(waited());
    plugIn("a");
    configured("a");
    EXPECT_FALSE(watch.outLine(milliseconds(800))) << "configured again while its adapter stayed in";
    EXPECT_EQ(writeFrames(frames("a")), 5u);

    // The last adapter pulled: the folders go with it, and come back with the next.
    pull("a");
    std::filesystem::remove_all(folder_ / "serial");
    // Gives the watch time to see the folders go, so that their return is a second appearance.
    std::this_thread::sleep_for(milliseconds(300));
    std::filesystem::create_directories(waited());
    plugIn("b");
    configured("b");
    const auto summary = watch.outLine();
    ASSERT_TRUE(summary);
    if (json)
        EXPECT_EQ(Json::parse(*summary)["summary"]["configured"], 2);
    else
        EXPECT_EQ(*summary, "watch: 2 configured, 0 unchanged, 0 failed");
    EXPECT_EQ(watch.exitStatus(), kOk);
    // The folder was missing a second time in between, so this also checks that the waiting line
    // is not repeated then.
    EXPECT_FALSE(watch.errLine(milliseconds(100))) << "said more than that it waits";

    std::ifstream in(log);
    std::vector<std::string> ports;
    for (std::string line; std::getline(in, line);)
        ports.push_back(Json::parse(line)["port"]);
    // The log holds JSON in the text mode too, one record for each module in the order they were
    // plugged, and nothing about the waiting.
    EXPECT_EQ(ports, (std::vector<std::string>{linkIn("a"), linkIn("b")}));
}

INSTANTIATE_TEST_SUITE_P(Output, WatchBeforeItsFolderSays, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "json" : "text"); });

// Waiting for a folder must cost as little as waiting for a device: a watch that looked for it now
// and then would show up as wakeups. SIGTERM during the wait ends it with kOk.
TEST_F(WatchBeforeItsFolder, CostsNoCpuAndWakesNoThreadWhileItWaits)
{
    WatchProcess watch({"--profile", profile(), "--port", waitedGlob(), "--json"});
    ASSERT_TRUE(watch.ready());
    ASSERT_EQ(watch.errLine(milliseconds(2000)), waitingLine(true));
    const Idle idle = idleOver(watch.pid(), std::chrono::seconds(5));
    RecordProperty("waiting_cpu_ms_over_5_s", std::to_string(idle.cpuMs));
    RecordProperty("waiting_wakeups_over_5_s", std::to_string(idle.wakeups));
    std::cout << "waiting over 5 s: " << idle.cpuMs << " ms of CPU, " << idle.wakeups << " wakeups\n";
    // The sanitizer's own thread wakes on its own schedule; the CPU still tells.
    if (!kThreadSanitizer) {
        EXPECT_EQ(idle.wakeups, 0);
    }
    EXPECT_EQ(idle.cpuMs, 0);
    watch.signal(SIGTERM);
    EXPECT_EQ(watch.exitStatus(), kOk);
}

// Where the stop comes: while the module is waited for, during the read
// before the write, or as the write's first frame arrives.
enum class Moment { Waiting, Reading, Writing };

struct StopCase {
    const char* name;
    int signal;
    // Decides both which frame sets off the signal and whether the simulator is silent.
    Moment moment;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class WatchStopped : public Watch, public ::testing::WithParamInterface<StopCase> {};

// The signal is sent from the simulator's callback, so it is tied to a certain frame and not to a
// delay. Before the first write the module is left alone; once writing has begun, all five words
// go out and the result is a failure, because nothing verified them.
TEST_P(WatchStopped, AfterTheWriteUnderWayWithTheSummary)
{
    const StopCase& c = GetParam();
    const std::string log = folder_ / "line.log";
    WatchProcess watch({"--profile", profile(), "--port", glob(), "--log", log});
    ASSERT_TRUE(watch.ready());
    // Set on the simulator's thread and read on the test's, hence atomic.
    std::atomic<bool> signalled{false};
    const auto stopsHere = [&](const Frame& f) {
        switch (c.moment) {
        case Moment::Waiting: return true; // a silent module: its probe
        // Register 9 is queried in the read before the write, and that is the first time this
        // query comes.
        case Moment::Reading: return f[0] == op::READ_REG && f[1] == 9;
        case Moment::Writing: return f[0] == op::WRITE_REG;
        }
        return false;
    };
    plug("a", sim::Options{.silent = c.moment == Moment::Waiting}, [&](const Frame& frame) {
        // The frame is tested first, so one that does not match leaves the flag alone. The
        // exchange then lets a single frame send the signal, though several can match, such as the
        // four register writes.
        if (stopsHere(frame) && !signalled.exchange(true))
            watch.signal(c.signal);
    });
    // The simulator's thread calls on what is local here: it ends first, however the test ends.
    const Unplug unplug(*this, "a");
    const std::string port = socketPath("a");
    const std::string name = stopRequestName(c.signal);
    // The exit status follows the shell's custom of 128 plus the signal number: 130 for SIGINT,
    // 143 for SIGTERM and 129 for SIGHUP.
    if (c.moment == Moment::Writing) {
        // Every frame of the write goes out; the stop comes before the verifying read.
        EXPECT_EQ(watch.outLine(), port + ": failed: stopped by " + name +
                                       "; the five words 80D8 A620 9852 94A0 5300 were written, not verified: 'qvlk "
                                       "read' shows what the module holds (exit status " +
                                       std::to_string(128 + c.signal) + ")");
        EXPECT_EQ(watch.outLine(), "watch: 0 configured, 0 unchanged, 1 failed (" + port + ")");
        EXPECT_EQ(watch.exitStatus(milliseconds(5000)), 128 + c.signal);
        // The signal came with the first of these frames, so the other four show that a write
        // under way is finished.
        EXPECT_EQ(writeFrames(frames("a")), 5u);
        EXPECT_EQ(heldWord("a", 9), "9852");
        std::ifstream in(log);
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        const Json r = Json::parse(line);
        EXPECT_EQ(r["result"], "failed");
        EXPECT_EQ(r["status"], 128 + c.signal);
        EXPECT_TRUE(r["after"].is_null());
    } else {
        // Stopping before a write is an orderly end: the module is named in the summary, counts as
        // neither configured nor failed, and the exit status is kOk.
        EXPECT_EQ(watch.outLine(), "watch: 0 configured, 0 unchanged, 0 failed; stopped before writing: " + port);
        EXPECT_EQ(watch.exitStatus(milliseconds(5000)), kOk);
        EXPECT_EQ(writeFrames(frames("a")), 0u);
        // The log file is there from the start of the watch, and it must still be empty.
        EXPECT_EQ(std::filesystem::file_size(log), 0u) << "a module left alone is no result";
    }
    // Without this, a case whose frame never came would not be told apart from one that was
    // stopped at the right moment.
    EXPECT_TRUE(signalled);
}

INSTANTIATE_TEST_SUITE_P(Signals, WatchStopped,
                         ::testing::Values(StopCase{"sigint_waiting", SIGINT, Moment::Waiting},
                                           StopCase{"sigterm_reading", SIGTERM, Moment::Reading},
                                           StopCase{"sighup_reading", SIGHUP, Moment::Reading},
                                           StopCase{"sigint_writing", SIGINT, Moment::Writing},
                                           StopCase{"sigterm_writing", SIGTERM, Moment::Writing},
                                           StopCase{"sighup_writing", SIGHUP, Moment::Writing}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ refusals

struct Refusal {
    const char* name;
    std::vector<std::string> arguments; // {glob}, {profile} and {folder} filled in
    int status;
    // A piece of text that the message must contain, wherever it stands in it.
    const char* says;
};

class WatchRefused : public Watch, public ::testing::WithParamInterface<Refusal> {
protected:
    // Fills in the placeholders, whose values are known only once the fixture has its folder:
    // "{folder}/bad.json" becomes the path of that file. One occurrence of each placeholder in an
    // argument is replaced.
    std::vector<std::string> arguments() const
    {
        std::vector<std::string> out;
        // Taken by value, since the parameter is constant and each argument is edited before it is
        // added.
        for (std::string a : GetParam().arguments) {
            for (const auto& [key, value] : {std::pair{std::string("{glob}"), glob()},
                                             {"{profile}", profile()},
                                             {"{folder}", folder_.path().string()}})
                if (const auto at = a.find(key); at != std::string::npos)
                    a.replace(at, key.size(), value);
            out.push_back(a);
        }
        return out;
    }
};

// Each case runs twice, as text and with --json, and must end by itself with the expected status.
// The adapter is plugged in so that the glob has a match, and a frame sent too early would be
// seen.
TEST_P(WatchRefused, BeforeSendingAnything)
{
    plug("a");
    std::ofstream(folder_ / "bad.json") << R"({"format": "qvlk-profile", "version": 1, "settings": {"colour": 3}})";
    std::ofstream(folder_ / "code.json")
        << R"({"format": "qvlk-profile", "version": 1, "settings": {"bandwidth_kHz": {"code": 7}}})";
    // A FIFO without a reader: an ordinary open for writing would block on it, so the refusal also
    // shows that the program does not hang there.
    ASSERT_EQ(::mkfifo((folder_ / "unread").c_str(), 0600), 0);
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "text");
        std::vector<std::string> given = arguments();
        if (json)
            given.emplace_back("--json");
        const CliRun r = qvlk(given);
        EXPECT_EQ(r.status, GetParam().status) << r.err;
        if (json) {
            // A script that asked for JSON gets the refusal as JSON.
            const Json j = Json::parse(r.out, nullptr, false);
            ASSERT_TRUE(j.is_object()) << r.out;
            EXPECT_EQ(j["ok"], false);
            EXPECT_EQ(j["status"], GetParam().status);
            EXPECT_NE(j["error"].get<std::string>().find(GetParam().says), std::string::npos) << r.out;
        } else {
            EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
            // In text mode the refusal goes to standard error alone, so that a script reading the
            // output gets no stray line.
            EXPECT_EQ(r.out, "");
        }
    }
    // Not even the presence probe may have gone out.
    EXPECT_TRUE(frames("a").empty());
    // Some cases name a log that could well be created, such as the one whose second glob is bad.
    // The file must not be there afterwards, so the other arguments have to be checked before the
    // log is opened.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "line.log"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, WatchRefused,
    ::testing::Values(
        Refusal{"NoPort", {"watch", "--profile", "{profile}"}, kUsage, "watch needs --port"},
        Refusal{"NoProfile", {"watch", "--port", "{glob}"}, kUsage, "watch needs --profile"},
        Refusal{"BadProfile", {"watch", "--profile", "{folder}/bad.json", "--port", "{glob}"}, kUsage, "colour"},
        Refusal{"ProfileCodeNamingNoItem", {"watch", "--profile", "{folder}/code.json", "--port", "{glob}"}, kUsage,
                "code 7 names no item"},
        Refusal{"MissingProfile", {"watch", "--profile", "{folder}/none.json", "--port", "{glob}"}, kFileError,
                "cannot read"},
        Refusal{"BadValueOverProfile", {"watch", "--profile", "{profile}", "--port", "{glob}", "--power", "3"},
                kUsage, "--power"},
        Refusal{"LogInNoFolder",
                {"watch", "--profile", "{profile}", "--port", "{glob}", "--log", "{folder}/none/line.log"},
                kFileError, "cannot open the log"},
        Refusal{"LogFifoNobodyReads", {"watch", "--profile", "{profile}", "--port", "{glob}", "--log", "{folder}/unread"},
                kFileError, "a FIFO that nobody reads"},
        Refusal{"LogOnStandardOutput", {"watch", "--profile", "{profile}", "--port", "{glob}", "--log", "-"}, kUsage,
                "--log needs a file"},
        Refusal{"GlobInAFile", {"watch", "--profile", "{profile}", "--port", "{folder}/line.json/module-*"}, kUsage,
                "line.json is not a folder, so nothing can appear in it; nothing was sent"},
        Refusal{"RelativeGlobWithoutItsFirstFolder",
                {"watch", "--profile", "{profile}", "--port", "qvlk-no-such-folder/by-id/*"}, kUsage,
                "there is no folder qvlk-no-such-folder in the current folder"},
        Refusal{"WildcardFolder", {"watch", "--profile", "{profile}", "--port", "{folder}/*/module-*"}, kUsage,
                "only in the file name"},
        Refusal{"SecondGlobUnderAFile",
                {"watch", "--profile", "{profile}", "--port", "{glob}", "--port", "{folder}/line.json/by-id/*", "--log",
                 "{folder}/line.log"},
                kUsage, "line.json is not a folder"},
        Refusal{"CountZero", {"watch", "--profile", "{profile}", "--port", "{glob}", "--count", "0"}, kUsage,
                "--count takes"},
        Refusal{"WaitNotANumber", {"watch", "--profile", "{profile}", "--port", "{glob}", "--wait", "5s"}, kUsage,
                "--wait takes"},
        Refusal{"Backup", {"watch", "--profile", "{profile}", "--port", "{glob}", "--backup", "{folder}/b"}, kUsage,
                "--backup"},
        Refusal{"Operand", {"watch", "{profile}", "--port", "{glob}"}, kUsage, "unexpected"},
        Refusal{"LogOnRead", {"read", "--port", "{glob}", "--log", "{folder}/line.log"}, kUsage,
                "--log is for watch"},
        Refusal{"CountOnImport", {"import", "{profile}", "--port", "{glob}", "--count", "1"}, kUsage,
                "--count is for watch"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
} // namespace qvlk::cli::test
