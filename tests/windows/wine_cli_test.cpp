// qvlk.exe under Wine with the simulator behind COM1, beside the Linux
// program on a simulator of its own: each command must give the same text
// (apart from the port's name), the same JSON, the same files, the same exit
// status and the same frames on the line. run_under_wine.sh sets the
// environment this needs.

#include "serial/op_codes.h"
#include "sim/pty_server.h"
#include "support/noting_module.h"
#include "support/scoped_env.h"
#include "support/windows_words.h"
#include "wine_run.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qvlk {
namespace {

using Frames = std::vector<sim::Frame>;
using Words = std::vector<std::string>;
using test::CapturedRun;
using test::env;

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A path of this machine as a Windows program under Wine names it: drive Z: is /.
std::string windowsPath(const std::string& path) { return "Z:" + replaced(path, "/", "\\"); }

using Module = test::NotingModule;

class WineCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (env("QVLK_WINE").empty() || env("QVLK_COM1_LINK").empty() || env("QVLK_CLI_EXE").empty())
            GTEST_SKIP() << "run by tests/windows/run_under_wine.sh";
        // Wine takes the words of the command line in the locale's encoding.
        ::setenv("LC_ALL", "C.UTF-8", 1);
        char folder[] = "/tmp/qvlk-wine-cli-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
    }
    void TearDown() override
    {
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }

    // The module behind COM1, and one of its own for the Linux program.
    void serve(sim::Options options = {})
    {
        windowsModule_ = std::make_unique<Module>(options);
        ASSERT_TRUE(test::pointCom1At(windowsModule_->path()));
        linuxModule_ = std::make_unique<Module>(options);
    }

    // On COM1 unless another port, or none (""), is given.
    static CapturedRun windows(Words arguments, const std::string& port = "COM1")
    {
        arguments.insert(arguments.begin(), env("QVLK_CLI_EXE"));
        if (!port.empty())
            arguments.insert(arguments.end(), {"--port", port});
        return test::runCapturedUnderWine(arguments);
    }
    CapturedRun linux(Words arguments) const
    {
        arguments.insert(arguments.begin(), QVLK_CLI_BINARY);
        arguments.insert(arguments.end(), {"--port", linuxModule_->path()});
        return test::runCaptured(arguments);
    }

    // The Windows run's output read as if it had been on the Linux port.
    void expectSameAsLinux(const CapturedRun& onWindows, const CapturedRun& onLinux) const
    {
        EXPECT_EQ(onWindows.status, onLinux.status) << onWindows.err;
        EXPECT_EQ(replaced(onWindows.out, "COM1", linuxModule_->path()), onLinux.out);
        EXPECT_EQ(replaced(onWindows.err, "COM1", linuxModule_->path()), onLinux.err);
        EXPECT_EQ(windowsModule_->frames(), linuxModule_->frames());
    }

    std::string folder_;
    std::unique_ptr<Module> windowsModule_;
    std::unique_ptr<Module> linuxModule_;
};

struct SameCase {
    const char* name;
    Words arguments;
    int status;
    sim::Options module;
};

void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

class WineCliAsOnLinux : public WineCli, public ::testing::WithParamInterface<SameCase> {};

TEST_P(WineCliAsOnLinux, SameOutputStatusAndFrames)
{
    const SameCase& c = GetParam();
    serve(c.module);
    const CapturedRun onWindows = windows(c.arguments);
    const CapturedRun onLinux = linux(c.arguments);
    EXPECT_EQ(onLinux.status, c.status) << onLinux.err;
    expectSameAsLinux(onWindows, onLinux);
    if (c.status == 2)
        EXPECT_TRUE(windowsModule_->frames().empty());
    else
        EXPECT_FALSE(windowsModule_->frames().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, WineCliAsOnLinux,
    ::testing::Values(SameCase{"Read", {"read"}, 0, {}}, SameCase{"ReadJson", {"read", "--json"}, 0, {}},
                      SameCase{"WriteVerified", {"write", "--frequency", "868.3", "--power", "-6"}, 0, {}},
                      SameCase{"WriteJson", {"write", "--baud", "19200", "--parity", "even", "--json"}, 0, {}},
                      SameCase{"Default", {"default"}, 0, {}},
                      SameCase{"ExportToStandardOutput", {"export", "-"}, 0, {}},
                      SameCase{"ChipRead", {"chip", "read", "--json"}, 0, {}},
                      SameCase{"ChipStatus", {"chip", "status"}, 0, {}},
                      SameCase{"PortsProbe", {"ports", "--probe"}, 0, {}},
                      SameCase{"PortsProbeJson", {"ports", "--probe", "--json"}, 0, {}},
                      SameCase{"RefusedValueSendsNothing", {"write", "--power", "-4"}, 2, {}},
                      SameCase{"RefusedFrequencySendsNothing", {"write", "--frequency", "500"}, 2, {}},
                      SameCase{"SilentModule", {"read"}, 5, {.silent = true}},
                      SameCase{"SilentModuleJson", {"write", "--power", "-3", "--json"}, 5, {.silent = true}}),
    [](const auto& info) { return std::string(info.param.name); });

// export then import: the profile is byte for byte the Linux program's, and
// importing it into a module changed since gives back the words exported.
// The port above COM9 goes by its full name; {port} is its short one.
TEST_F(WineCli, ExportThenImportGivesTheSameWords)
{
    serve();
    const CapturedRun before = windows({"read", "--json"});
    ASSERT_EQ(before.status, 0) << before.err;

    const std::string profile = folder_ + "/设置-COM12.json";
    const CapturedRun exported = windows({"export", windowsPath(folder_ + "/设置-{port}.json")}, "\\\\.\\COM12");
    ASSERT_EQ(exported.status, 0) << exported.err;
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::u8path(profile))) << exported.out << exported.err;
    const CapturedRun linuxExport = linux({"export", folder_ + "/linux.json"});
    ASSERT_EQ(linuxExport.status, 0) << linuxExport.err;
    EXPECT_EQ(test::fileText(profile.c_str()), test::fileText((folder_ + "/linux.json").c_str()));

    const CapturedRun changed = windows({"write", "--band", "915", "--deviation", "30", "--bandwidth", "400"});
    ASSERT_EQ(changed.status, 0) << changed.err;
    EXPECT_NE(windows({"read", "--json"}).out, before.out);

    const CapturedRun imported = windows({"import", windowsPath(profile)});
    EXPECT_EQ(imported.status, 0) << imported.err;
    const CapturedRun after = windows({"read", "--json"});
    EXPECT_EQ(after.out, before.out);
}

// The ports a command runs on, as Windows names them: a glob matched against
// the registry's list (COM1 and COM12 map to the one line), and one port
// named three ways, which runs once.
struct PortWordsCase {
    const char* name;
    Words arguments;
    int status;
    const char* out; // the whole of standard output
    const char* err; // in standard error
};

void PrintTo(const PortWordsCase& c, std::ostream* os) { *os << c.name; }

class WineCliPortWords : public WineCli, public ::testing::WithParamInterface<PortWordsCase> {};

TEST_P(WineCliPortWords, NameThePortsARunIsFor)
{
    const PortWordsCase& c = GetParam();
    serve();
    const CapturedRun run = windows(c.arguments, "");
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_EQ(windowsModule_->frames().empty(), c.status != 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, WineCliPortWords,
    ::testing::Values(
        PortWordsCase{"GlobOfTheRegistrysList",
                      {"chip", "status", "--port", "com1?"},
                      0,
                      "COM12: chip status: status 0000, flags on: none\n",
                      ""},
        PortWordsCase{"GlobMatchingNothing",
                      {"read", "--port", "COM9*"},
                      2,
                      "",
                      "--port COM9*: no device matches; 'qvlk ports' lists the serial devices of this machine"},
        PortWordsCase{"OnePortNamedThreeWays",
                      {"chip", "status", "--port", "COM1", "--port", "com1", "--port", "\\\\.\\COM1"},
                      0,
                      "COM1: chip status: status 0000, flags on: none\n",
                      ""}),
    [](const auto& info) { return std::string(info.param.name); });

// run_under_wine.sh maps COM1 and COM12; Wine may list ports of its own.
TEST_F(WineCli, PortsListsTheRegistrysPortsInNaturalOrder)
{
    serve();
    const CapturedRun listed = windows({"ports"}, "");
    EXPECT_EQ(listed.status, 0) << listed.err;
    const std::size_t com1 = listed.out.find("COM1: can be opened\n");
    const std::size_t com12 = listed.out.find("COM12: can be opened\n");
    ASSERT_NE(com1, std::string::npos) << listed.out;
    ASSERT_NE(com12, std::string::npos) << listed.out;
    EXPECT_LT(com1, com12) << listed.out;
    if (const std::size_t com2 = listed.out.find("COM2:"); com2 != std::string::npos) {
        EXPECT_LT(com2, com12) << listed.out;
    }
    EXPECT_EQ(listed.out.find("/dev/"), std::string::npos) << listed.out;
}

// QVLK_COM1 is how Linux maps port 1; on Windows port 1 is COM1 whatever the
// variable says, and the advice for a default port that failed does not
// send the user to a variable that is not read.
TEST_F(WineCli, DefaultPortIsCom1AndItsAdviceNamesNoVariable)
{
    const test::ScopedEnv variable("QVLK_COM1", "COM12");
    ASSERT_TRUE(test::pointCom1At("/nonexistent/qvlk-com1"));
    const CapturedRun failed = windows({"read"}, "");
    // Wine opens a dangling port link and then finds no line settings (4).
    EXPECT_TRUE(failed.status == 3 || failed.status == 4) << failed.status << " " << failed.err;
    EXPECT_EQ(failed.err.rfind("qvlk: COM1: ", 0), 0u) << failed.err;
    EXPECT_NE(failed.err.find("(this is the default port)"), std::string::npos) << failed.err;
    EXPECT_EQ(failed.err.find("QVLK_COM1"), std::string::npos) << failed.err;
}

// Held as the POSIX programs hold a port: locked and in exclusive mode.
TEST_F(WineCli, PortHeldByAnotherProgramIsSaidSoAndNothingSent)
{
    serve();
    const int holder = ::open(windowsModule_->path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::ioctl(holder, TIOCEXCL), 0);
    const CapturedRun held = windows({"write", "--power", "-3"});
    ::ioctl(holder, TIOCNXCL);
    ::close(holder);
    EXPECT_EQ(held.status, 3);
    EXPECT_EQ(held.err,
              "qvlk: COM1: held by another program; close that program (or wait for it to finish) and try again\n");
    EXPECT_TRUE(windowsModule_->frames().empty());
}

// watch with the module behind COM1 present at start: the same output as the
// Linux program's watch on its own module, the log's line parsed back, and
// the same profile again leaves the module unchanged with no write frame.
TEST_F(WineCli, WatchConfiguresTheModulePresentAtStartAndLogsIt)
{
    serve();
    const std::string profile = folder_ + "/line.json";
    ASSERT_EQ(linux({"write", "--power", "-6", "--frequency", "868.3"}).status, 0);
    ASSERT_EQ(linux({"export", profile}).status, 0);
    ASSERT_EQ(linux({"default"}).status, 0);
    const std::string log = folder_ + "/line.log";
    const Words watch{"watch", "--profile", windowsPath(profile), "--log", windowsPath(log), "--count", "1"};

    const CapturedRun onWindows = windows(watch);
    const CapturedRun onLinux = linux({"watch", "--profile", profile, "--log", folder_ + "/linux.log", "--count", "1"});
    EXPECT_EQ(onWindows.status, 0) << onWindows.err;
    EXPECT_EQ(onLinux.status, 0) << onLinux.err;
    EXPECT_EQ(replaced(onWindows.out, "COM1", linuxModule_->path()), onLinux.out);
    EXPECT_EQ(replaced(onWindows.err, "COM1", linuxModule_->path()), onLinux.err);
    EXPECT_TRUE(onWindows.out.starts_with("COM1: configured: ")) << onWindows.out;
    EXPECT_NE(onWindows.out.find("\nwatch: 1 configured, 0 unchanged, 0 failed\n"), std::string::npos) << onWindows.out;

    std::ifstream in(log, std::ios::binary);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line.find('\r'), std::string::npos) << "one LF-ended line, as on Linux";
    const auto r = nlohmann::json::parse(line);
    std::ifstream linuxIn(folder_ + "/linux.log");
    std::string linuxLine;
    ASSERT_TRUE(std::getline(linuxIn, linuxLine));
    const auto l = nlohmann::json::parse(linuxLine);
    EXPECT_EQ(r["port"], "COM1");
    EXPECT_EQ(r["device"].is_string(), true) << line; // the registry's device behind COM1
    EXPECT_TRUE(r["by_id"].is_null());
    EXPECT_TRUE(r["adapter_serial"].is_null());
    for (const char* key : {"ok", "result", "status", "before", "after", "settings"})
        EXPECT_EQ(r[key], l[key]) << key;
    EXPECT_EQ(r["result"], "configured");
    EXPECT_NE(r["before"], r["after"]);
    EXPECT_EQ(r["time"].get<std::string>().size(), std::string("2026-12-22T09:45:00.123Z").size());
    EXPECT_TRUE(r["duration_ms"].is_number_integer());
    EXPECT_FALSE(std::getline(in, line));

    // Appended to, not replaced: the first line stays.
    const std::size_t writesBefore = windowsModule_->frames().size();
    const CapturedRun again = windows(watch);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("COM1: unchanged: "), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("\nwatch: 0 configured, 1 unchanged, 0 failed\n"), std::string::npos) << again.out;
    Frames frames = windowsModule_->frames();
    frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(writesBefore));
    EXPECT_TRUE(std::none_of(frames.begin(), frames.end(), [](const sim::Frame& f) { return f[0] == op::WRITE_REG; }));
    std::ifstream both(log);
    std::vector<std::string> results;
    for (std::string each; std::getline(both, each);)
        results.push_back(nlohmann::json::parse(each)["result"]);
    EXPECT_EQ(results, (std::vector<std::string>{"configured", "unchanged"}));
}

// Ctrl-C while watching: it stops after the module's result, with the summary.
// (COM12 is the same line as COM1 here, so the glob names COM1 alone.)
TEST_F(WineCli, WatchStopsOnCtrlCWithTheSummary)
{
    serve();
    const std::string profile = folder_ + "/line.json";
    ASSERT_EQ(linux({"export", profile}).status, 0);
    const test::TerminalRun run =
        test::runOnTerminal({env("QVLK_CLI_EXE"), "watch", "--profile", windowsPath(profile), "--port", "COM1"},
                            [](test::Terminal& t) {
                                ASSERT_TRUE(t.waitFor("COM1: unchanged: ")) << t.shown();
                                t.type("\x03");
                                ASSERT_TRUE(t.waitFor("watch: 0 configured, 1 unchanged, 0 failed")) << t.shown();
                            });
    EXPECT_EQ(run.status, 0) << run.shown;
    EXPECT_NE(run.shown.find("qvlk: watching COM1; Ctrl-C stops"), std::string::npos) << run.shown;
}

// A port's name needs no folder: a glob that no port matches yet is waited
// for (the list looked at every half second), with no word of a folder, until
// Ctrl-C gives the empty summary. No port of Wine's goes by these names.
TEST_F(WineCli, WatchWaitsForAPortThatIsNotThereYet)
{
    const std::string profile = folder_ + "/line.json";
    std::ofstream(profile) << R"({"format": "qvlk-profile", "version": 1, "settings": {"power_dBm": -6}})";
    const test::TerminalRun run =
        test::runOnTerminal({env("QVLK_CLI_EXE"), "watch", "--profile", windowsPath(profile), "--port", "CNCB*",
                             "--port", "COM2??"},
                            [](test::Terminal& t) {
                                ASSERT_TRUE(t.waitFor("qvlk: watching CNCB*, COM2??; Ctrl-C stops")) << t.shown();
                                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                                t.type("\x03");
                                ASSERT_TRUE(t.waitFor("watch: 0 configured, 0 unchanged, 0 failed")) << t.shown();
                            });
    EXPECT_EQ(run.status, 0) << run.shown;
    EXPECT_EQ(run.shown.find("waiting"), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("nothing was sent"), std::string::npos) << run.shown;
}

struct WatchRefusal {
    const char* name;
    Words arguments; // {folder} is the test's folder, as Windows names it
    int status;
    const char* says;
};

void PrintTo(const WatchRefusal& c, std::ostream* os) { *os << c.name; }

class WineWatchRefused : public WineCli, public ::testing::WithParamInterface<WatchRefusal> {};

TEST_P(WineWatchRefused, BeforeWatchingAndSendsNothing)
{
    serve();
    ASSERT_EQ(linux({"export", folder_ + "/line.json"}).status, 0);
    Words arguments{"watch"};
    for (std::string word : GetParam().arguments) {
        if (const auto at = word.find("{folder}"); at != std::string::npos)
            word.replace(at, 8, windowsPath(folder_));
        arguments.push_back(word);
    }
    const CapturedRun watch = windows(arguments, "");
    EXPECT_EQ(watch.status, GetParam().status) << watch.err;
    EXPECT_NE(watch.err.find(GetParam().says), std::string::npos) << watch.err;
    EXPECT_EQ(watch.out, "");
    EXPECT_TRUE(windowsModule_->frames().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, WineWatchRefused,
    ::testing::Values(
        WatchRefusal{"MissingProfile", {"--profile", "{folder}\\none.json", "--port", "COM*"}, 1, "cannot read"},
        WatchRefusal{"LogInNoFolder",
                     {"--profile", "{folder}\\line.json", "--port", "COM*", "--log", "{folder}\\none\\line.log"},
                     1,
                     "cannot open the log"},
        WatchRefusal{"GlobThatIsAPath",
                     {"--profile", "{folder}\\line.json", "--port", "{folder}\\COM*"},
                     2,
                     "give a port's name or a glob of names, e.g. COM3 or COM*; nothing was sent"},
        WatchRefusal{"NoPort", {"--profile", "{folder}\\line.json"}, 2, "watch needs --port GLOB, e.g. --port COM*"},
        WatchRefusal{
            "CountZero", {"--profile", "{folder}\\line.json", "--port", "COM*", "--count", "0"}, 2, "--count takes"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file named as Windows names its devices is refused before anything is
// sent: com5.json would be the port COM5, nul.json would vanish.
struct DeviceFileCase {
    const char* name;
    Words arguments; // {folder} is the scratch folder
    const char* says;
};

void PrintTo(const DeviceFileCase& c, std::ostream* os) { *os << c.name; }

class WineDeviceNamedFile : public WineCli, public ::testing::WithParamInterface<DeviceFileCase> {};

TEST_P(WineDeviceNamedFile, IsRefusedAndNothingSent)
{
    serve();
    ASSERT_EQ(linux({"export", folder_ + "/line.json"}).status, 0);
    Words arguments;
    for (std::string word : GetParam().arguments) {
        if (const auto at = word.find("{folder}"); at != std::string::npos)
            word.replace(at, 8, windowsPath(folder_));
        arguments.push_back(word);
    }
    const CapturedRun run = windows(arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was sent"), std::string::npos) << run.err;
    EXPECT_TRUE(windowsModule_->frames().empty());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"line.json"});
}

INSTANTIATE_TEST_SUITE_P(
    Names, WineDeviceNamedFile,
    ::testing::Values(
        DeviceFileCase{"ExportComWithExtension",
                       {"export", "com5.json"},
                       "export to com5.json: Windows opens the device COM5"},
        DeviceFileCase{"ExportNulWithExtension", {"export", "{folder}\\nul.json"}, "Windows opens the device NUL"},
        DeviceFileCase{"ExportConWithExtension", {"export", "Con.txt"}, "Windows opens the device CON"},
        DeviceFileCase{"ExportPrinterWithExtension", {"export", "LPT1.x"}, "Windows opens the device LPT1"},
        DeviceFileCase{"BackupAuxWithTrailingDot",
                       {"write", "--band", "868", "--backup", "aux.json."},
                       "--backup aux.json.: Windows opens the device AUX"},
        DeviceFileCase{"ExportOntoTheRunsPort", {"export", "COM1"}, "COM1 is a serial line, not a file"},
        DeviceFileCase{"ExportOntoThePortByItsDeviceName", {"export", "\\\\.\\COM1"}, "COM1 is a serial line"},
        DeviceFileCase{"ExportOntoAPrinter", {"export", "prn"}, "PRN is a printer line, not a file"},
        DeviceFileCase{"WatchLogOnAComName",
                       {"watch", "--profile", "{folder}\\line.json", "--count", "1", "--log", "com3.log"},
                       "--log com3.log: Windows opens the device COM3"}),
    [](const auto& info) { return std::string(info.param.name); });

// A bare NUL keeps its meaning, as /dev/null does.
TEST_F(WineCli, ExportToNulDiscardsTheProfile)
{
    serve();
    const CapturedRun run = windows({"export", "NUL"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(windowsModule_->frames().empty());
}

// The help of qvlk.exe in Windows' words: its ports, how cmd.exe and
// PowerShell pass a glob on, what stops it, and its manual beside it.
TEST_F(WineCli, HelpSpeaksOfWindowsPortsShellsAndManual)
{
    const CapturedRun help = windows({"--help"}, "");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("usage: qvlk COMMAND", 0), 0u) << help.out;
    EXPECT_EQ(test::linuxOnlyParts(help.out), std::vector<std::string>{}) << help.out;
    for (const char* words : {"Default: COM1", "\\\\.\\COM12", "cmd.exe", "PowerShell", "Ctrl-Break", "qvlk.txt"})
        EXPECT_NE(help.out.find(words), std::string::npos) << "no " << words << " in:\n" << help.out;
    EXPECT_EQ(help.out.find("qvlk(1)"), std::string::npos) << help.out;
}

} // namespace
} // namespace qvlk
