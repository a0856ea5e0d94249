// The native side of the Windows console tests: a Windows program on a
// terminal of the test's own, which Wine makes its console. The test types
// Ctrl-C as a user would and looks at what reaches the terminal and how the
// program ends. run_under_wine.sh sets the environment this needs.

#include "wine_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace qvlk {
namespace {

using test::env;
using test::runOnTerminal;
using test::Terminal;
using test::TerminalRun;

class WineConsole : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (env("QVLK_WINE").empty() || env("QVLK_PLATFORM_CHILD").empty())
            GTEST_SKIP() << "run by tests/windows/run_under_wine.sh";
    }
};

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The Windows tests of Utf8Console run on the console, and the terminal gets
// the very bytes they wrote.
TEST_F(WineConsole, Utf8TextReachesTheTerminalAsWritten)
{
    const TerminalRun run =
        runOnTerminal({env("QVLK_WINDOWS_TESTS"), "--gtest_filter=Utf8ConsoleOutput.*", "--gtest_color=no"}, {});
    EXPECT_EQ(run.status, 0) << run.shown;
    EXPECT_NE(run.shown.find("[  PASSED  ] 2 tests."), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("SKIPPED"), std::string::npos) << run.shown;
    // Once from std::cout, once from std::cerr.
    const std::string line = "QV-LK caf\xc3\xa9 \xce\xa9 \xe2\x82\xac \xe8\xae\xbe\xe7\xbd\xae\n";
    const std::size_t first = run.shown.find(line);
    ASSERT_NE(first, std::string::npos) << run.shown;
    EXPECT_NE(run.shown.find(line, first + line.size()), std::string::npos) << run.shown;
}

// Words outside the ANSI code page, a blank and a quote inside a word.
TEST_F(WineConsole, CommandLineWordsComeAsTyped)
{
    const std::vector<std::string> words{"\xe8\xae\xbe\xe7\xbd\xae \xe5\xa4\x87\xe4\xbb\xbd.json", "caf\xc3\xa9",
                                         "COM3", "say \"hi\""};
    std::vector<std::string> arguments{env("QVLK_PLATFORM_CHILD"), "args"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const TerminalRun run = runOnTerminal(arguments, {});
    EXPECT_EQ(run.status, 0) << run.shown;
    std::string expected;
    for (const std::string& word : words)
        expected += "word " + hex(word) + "\n";
    EXPECT_NE(run.shown.find(expected), std::string::npos) << run.shown;
}

// qvlk.exe's own path as cmd.exe takes it: Wine shows the Unix tree as Z:.
std::string windowsPathOf(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return "Z:" + path;
}

struct StartCase {
    const char* name;
    bool throughCmd;                // started by cmd.exe on the console, else the console's only process
    std::vector<std::string> words; // after the program's name
    bool waitsForEnter;
    const char* shows;
    int status;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class WineStart : public WineConsole, public ::testing::WithParamInterface<StartCase> {};

// A double-click gives qvlk.exe a console of its own, which closes when it
// ends: without a command it shows its help and waits for Enter. Started
// from a console that is there already, it says what it says elsewhere.
TEST_P(WineStart, ShowsTheHelpUntilEnterOnlyOnAConsoleOfItsOwn)
{
    const StartCase& c = GetParam();
    std::vector<std::string> arguments{env("QVLK_CLI_EXE")};
    if (c.throughCmd)
        arguments = {"cmd", "/c", windowsPathOf(env("QVLK_CLI_EXE"))};
    arguments.insert(arguments.end(), c.words.begin(), c.words.end());
    bool waited = false;
    const TerminalRun run = runOnTerminal(arguments, [&](Terminal& t) {
        if (!c.waitsForEnter)
            return;
        ASSERT_TRUE(t.waitFor("press Enter to close")) << t.shown();
        // Still there, until Enter.
        t.pump(500);
        waited = t.pump(200) >= 0;
        t.type("\r");
    });
    EXPECT_EQ(run.status, c.status) << run.shown;
    EXPECT_NE(run.shown.find(c.shows), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("press Enter to close") != std::string::npos, c.waitsForEnter) << run.shown;
    EXPECT_EQ(waited, c.waitsForEnter);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Starts, WineStart, ::testing::Values(
    StartCase{"DoubleClicked", false, {}, true, "usage: qvlk COMMAND", 0},
    StartCase{"FromCmdWithoutCommand", true, {}, false, "qvlk: no command given", 2},
    StartCase{"OwnConsoleWithACommand", false, {"--version"}, false, "qvlk 1.", 0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

struct StopCase {
    const char* name;
    std::vector<std::string> scenario;
    std::function<void(Terminal&)> talk;
    int status;
    const char* lastWords; // what the program says as it ends
    const char* before;    // what it must have said before, if anything
    bool waitsForThePorts; // the end comes only after the ports' time to report
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class WineStop : public WineConsole, public ::testing::WithParamInterface<StopCase> {};

TEST_P(WineStop, EndsAsTheCommandLineMust)
{
    const StopCase& c = GetParam();
    std::vector<std::string> arguments{env("QVLK_PLATFORM_CHILD")};
    arguments.insert(arguments.end(), c.scenario.begin(), c.scenario.end());
    const TerminalRun run = runOnTerminal(arguments, c.talk);
    EXPECT_EQ(run.status, c.status) << run.shown;
    const std::size_t end = run.shown.find(c.lastWords);
    EXPECT_NE(end, std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("not stopped"), std::string::npos) << run.shown;
    if (*c.before) {
        const std::size_t before = run.shown.find(c.before);
        EXPECT_NE(before, std::string::npos) << run.shown;
        EXPECT_LT(before, end) << run.shown;
    }
    if (c.waitsForThePorts)
        EXPECT_GE(run.afterTalk, std::chrono::milliseconds(1500)) << run.shown;
    else
        EXPECT_LT(run.afterTalk, std::chrono::seconds(10)) << run.shown;
}

void ctrlCWhen(Terminal& t, const std::string& shown)
{
    ASSERT_TRUE(t.waitFor(shown)) << t.shown();
    t.type("\x03");
}

INSTANTIATE_TEST_SUITE_P(Requests, WineStop,
                         ::testing::Values(
                             // Before any port: at once, nothing sent.
                             StopCase{"BeforeThePorts",
                                      {"stop-before"},
                                      [](Terminal& t) { ctrlCWhen(t, "ready"); },
                                      130,
                                      "qvlk: stopped by Ctrl-C; nothing was sent",
                                      "",
                                      false},
                             // The ports do not report (a thread stuck): ended after their time.
                             StopCase{"PortsThatDoNotReport",
                                      {"stop-stuck"},
                                      [](Terminal& t) { ctrlCWhen(t, "ready"); },
                                      130,
                                      "qvlk: stopped by Ctrl-C\n",
                                      "",
                                      true},
                             // During a write's frames: the frames go out first, longer than the
                             // ports' time, and a second Ctrl-C does not cut them short.
                             StopCase{"DuringAWrite",
                                      {"stop-held", "ctrl-c"},
                                      [](Terminal& t) {
                                          ctrlCWhen(t, "holding");
                                          ASSERT_TRUE(t.waitFor("asked 2")) << t.shown();
                                          t.type("\x03");
                                      },
                                      130,
                                      "qvlk: stopped by Ctrl-C\n",
                                      "frames out",
                                      false},
                             StopCase{"CtrlBreakDuringAWrite",
                                      {"stop-held", "ctrl-break"},
                                      [](Terminal& t) { ASSERT_TRUE(t.waitFor("asked 21")) << t.shown(); },
                                      149,
                                      "qvlk: stopped by Ctrl-Break\n",
                                      "frames out",
                                      true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qvlk
