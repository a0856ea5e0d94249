// qvlk's writes on a module that loses or cuts replies, holds codes that name
// no item, or is stopped by a signal: nothing is composed from a word that was
// not read whole, nothing is reported written that was not, and no write is cut.

#include "cli/exit_status.h"
#include "cli/stop_signal.h"
#include "cli_fixture.h"
#include "support/pty_pair.h"

#include <nlohmann/json.hpp>

#include <csignal>

#include <termios.h>

namespace qvlk::cli::test {
namespace {

// The words a module in these tests holds unless setWords() changes them, so equality with them
// shows that a stopped write changed nothing. The third word carries the power code in its lowest
// hex digit: --power -6 has code 2 and turns 9850 into 9852.
const SettingsWords kDefaults{0x80D8, 0xA620, 0x9850, 0x94A0, 0x5300};

// The first byte alone decides, so a logged frame must hold at least one byte. Queries start with
// 0x12 and do not count, so a test can let the read run and still demand that no write followed
// it.
bool anyWriteFrame(const std::vector<Frame>& frames)
{
    for (const Frame& f : frames)
        if (f[0] == 0x13 || f[0] == 0x16)
            return true;
    return false;
}

// Searches standard error only and by substring, so a case can give just the telling part of a
// message.
bool says(const CliRun& r, const std::string& text) { return r.err.find(text) != std::string::npos; }

// ------------------------------------------------------------ a reply lost

struct LostCase {
    // Both reads ask in the same order: presence probe, frequency, power, bandwidth, communication
    // format. Query 7 is therefore the second of the verifying read, the frequency word again.
    int query; // from 1: the pre-write read's five, then the verifying read's five
    const char* says;
};

// Without a PrintTo, GoogleTest shows a struct like this as raw bytes, pointer values among them,
// which tell nothing about the failing case.
void PrintTo(const LostCase& c, std::ostream* os) { *os << "query " << c.query; }

class LostReply : public CliOnLine, public ::testing::WithParamInterface<LostCase> {};

TEST_P(LostReply, StopsTheWriteOrSaysTheWriteWasNotVerified)
{
    server().withModule([&](sim::ModuleSim& m) { m.options().loseReply = GetParam().query; });
    const CliRun r = qvlk({"write", "--power", "-6", "--port", port()});
    // The status is the same whether the reply was lost before or after the write, so only the
    // message tells the user if the module was changed.
    EXPECT_EQ(r.status, kNoModule);
    EXPECT_TRUE(says(r, GetParam().says)) << r.err;
    // With a reply missing there is no word to compare, so the failure must not be worded as a
    // mismatch.
    EXPECT_FALSE(says(r, "did not take the write")) << r.err;
    EXPECT_EQ(r.out, "");
    if (GetParam().query <= 5) {
        // The read that came up short is the one the words would have been made of.
        EXPECT_FALSE(anyWriteFrame(frames()));
        EXPECT_TRUE(says(r, "nothing was written")) << r.err;
        EXPECT_EQ(words(), kDefaults);
    } else {
        EXPECT_TRUE(says(r, "the five words were written, but the read that verifies them stopped")) << r.err;
        // The write frames had gone out before the reply was lost, so the module holds the new
        // third word although the command failed.
        EXPECT_EQ(words(), (SettingsWords{0x80D8, 0xA620, 0x9852, 0x94A0, 0x5300}));
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(EachQuery, LostReply, ::testing::Values(
    LostCase{1, "nothing answers: no reply to the presence probe within 40 ms."},
    LostCase{2, "no reply to the query of the frequency setting word (register 3) within 40 ms;"},
    LostCase{3, "no reply to the query of the deviation and power word (register 9)"},
    LostCase{4, "no reply to the query of the receiver bandwidth word (register 5)"},
    LostCase{5, "no reply to the query of the communication format word"},
    LostCase{6, "nothing answers: no reply to the presence probe"},
    LostCase{7, "no reply to the query of the frequency setting word (register 3)"},
    LostCase{10, "no reply to the query of the communication format word within 40 ms"}),
    [](const auto& info) { return "query_" + std::to_string(info.param.query); });
// clang-format on

// ------------------------------------------------------------ cut or long replies

struct LengthCase {
    // One to three bytes are too few for a word and seven are too many. Four is the shortest
    // length accepted, as the test after the table shows.
    int length; // the bytes of every reply
    const char* says;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.length << " bytes"; }

class ReplyLength : public CliOnLine, public ::testing::WithParamInterface<LengthCase> {};

// The length applies to the first reply too, so the read already fails at register 1 and no later
// query can supply what is missing.
TEST_P(ReplyLength, ThatCannotCarryItsWordStopsTheWrite)
{
    // The first two words differ from the defaults, so a write composed from defaults instead of
    // from a read would show in the last comparison.
    setWords({0x80E8, 0xA686, 0x9850, 0x94A0, 0x5300});
    server().withModule([](sim::ModuleSim& m) { m.options().replyLength = GetParam().length; });
    const CliRun r = qvlk({"write", "--parity", "even", "--port", port()});
    EXPECT_EQ(r.status, kNoModule);
    EXPECT_TRUE(says(r, GetParam().says)) << r.err;
    EXPECT_TRUE(says(r, "the query of the configuration word (register 1); nothing was written")) << r.err;
    EXPECT_FALSE(anyWriteFrame(frames()));
    EXPECT_EQ(words(), (SettingsWords{0x80E8, 0xA686, 0x9850, 0x94A0, 0x5300}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Lengths, ReplyLength, ::testing::Values(
    LengthCase{1, "a reply of 1 byte, too short to carry its word"},
    LengthCase{2, "a reply of 2 bytes, too short to carry its word"},
    LengthCase{3, "a reply of 3 bytes, too short to carry its word"},
    LengthCase{7, "a reply longer than six bytes"}),
    [](const auto& info) { return std::to_string(info.param.length) + "_bytes"; });
// clang-format on

TEST_F(CliOnLine, ReplyThatCarriesItsWordIsWholeEvenWithoutItsLineEnd)
{
    setWords({0x80E8, 0xA686, 0x9850, 0x94A0, 0x5300});
    // The option stays set for the whole command, so kOk means that the verifying read accepted
    // four-byte replies as well.
    server().withModule([](sim::ModuleSim& m) { m.options().replyLength = 4; });
    const CliRun r = qvlk({"write", "--parity", "even", "--port", port()});
    ASSERT_EQ(r.status, kOk) << r.err;
    // Even parity is code 3 in bits 4 to 7, hence 5300 to 5330. The other four words must come
    // back exactly as they were read.
    EXPECT_EQ(words(), (SettingsWords{0x80E8, 0xA686, 0x9850, 0x94A0, 0x5330}));
}

TEST_F(CliOnLine, ReadAndExportNeverShowALostReplyAsAWord)
{
    // Query 2 is the frequency query in a plain read too. Standard output must stay empty, not
    // show the settings that did arrive.
    server().withModule([](sim::ModuleSim& m) { m.options().loseReply = 2; });
    const CliRun r = qvlk({"read", "--port", port()});
    EXPECT_EQ(r.status, kNoModule);
    EXPECT_TRUE(says(r, "no reply to the query of the frequency setting word (register 3)")) << r.err;
    EXPECT_EQ(r.out, "");
}

// ------------------------------------------------------------ codes that name no item

struct CodeCase {
    const char* name;
    // Each refused case has one bad code: 985C has power C, which is 12; 94E0 has bandwidth E0 >>
    // 5, which is 7; 53F0 has parity F, which is 15.
    SettingsWords held;
    // The refused requests set some other item than the bad one. The last case names the bad item
    // itself, which replaces the code and lets the write go through.
    std::vector<std::string> request;
    int status;
    const char* says; // for a refusal
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class HeldCodes : public CliOnLine, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(HeldCodes, AreNeverWrittenBack)
{
    setWords(GetParam().held);
    // The request goes after the port, so a case lists only the options that matter to it.
    std::vector<std::string> arguments{"write", "--port", port()};
    arguments.insert(arguments.end(), GetParam().request.begin(), GetParam().request.end());
    const CliRun r = qvlk(arguments);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    if (GetParam().status == kOk) {
        // A successful case only has to show that the held words were replaced; its message is
        // empty and is not looked at.
        EXPECT_NE(words(), GetParam().held);
        return;
    }
    EXPECT_TRUE(says(r, GetParam().says)) << r.err;
    EXPECT_TRUE(says(r, "nothing was written")) << r.err;
    EXPECT_FALSE(anyWriteFrame(frames()));
    EXPECT_EQ(words(), GetParam().held);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, HeldCodes, ::testing::Values(
    CodeCase{"power_12_left_alone", {0x80D8, 0xA620, 0x985C, 0x94A0, 0x5300}, {"--frequency", "433.92"}, kUsage,
             "the module's power holds code 12, which names no item; give --power"},
    CodeCase{"bandwidth_7_left_alone", {0x80D8, 0xA620, 0x9850, 0x94E0, 0x5300}, {"--power", "-6"}, kUsage,
             "the module's bandwidth holds code 7, which names no item; give --bandwidth"},
    CodeCase{"bandwidth_0_left_alone", {0x80D8, 0xA620, 0x9850, 0x9400, 0x5300}, {"--power", "-6"}, kUsage,
             "bandwidth holds code 0"},
    CodeCase{"parity_code_15", {0x80D8, 0xA620, 0x9850, 0x94A0, 0x53F0}, {"--baud", "4800"}, kUsage,
             "the module's parity holds code 15, which names no item; give --parity"},
    CodeCase{"power_12_replaced", {0x80D8, 0xA620, 0x985C, 0x94A0, 0x5300}, {"--power", "-6"}, kOk, ""}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ------------------------------------------------------------ signals

class Stopping : public CliOnLine {
protected:
    // The stop request outlives the command that saw it. Without this reset, the next test in the
    // same process would start already stopped.
    void TearDown() override { requestStop(0); }
    // Asks the stop when the module takes the first frame that matches.
    void stopAt(std::uint8_t op, std::uint8_t second, int signal)
    {
        // The callback runs after stopAt() has returned, so it must capture its arguments by
        // value. It reads two bytes of the frame, so a logged frame needs at least that many.
        server().setFrameLog([=](const Frame& f) {
            if (f[0] == op && f[1] == second)
                requestStop(signal);
        });
    }
};

TEST_F(Stopping, DuringTheWriteFramesWaitsForAllFiveThenSaysTheyAreNotVerified)
{
    stopAt(0x13, 1, SIGINT);
    const CliRun r = qvlk({"write", "--power", "-6", "--port", port()});
    // The shell's convention for a command ended by a signal: 128 + 2 = 130 for SIGINT, and 143
    // for SIGTERM in the next test.
    EXPECT_EQ(r.status, 128 + SIGINT);
    // The stop is asked while the words are going out, yet 9852 must be there: leaving off part
    // way could leave the module with a mix of old and new words.
    EXPECT_EQ(words(), (SettingsWords{0x80D8, 0xA620, 0x9852, 0x94A0, 0x5300}));
    EXPECT_TRUE(says(r, "stopped by SIGINT; the five words 80D8 A620 9852 94A0 5300 were written, not verified"))
        << r.err;
}

TEST_F(Stopping, DuringTheReadStopsBeforeAnythingIsWritten)
{
    // Register 3 is asked for in the pre-write read, right after the probe, so the stop comes
    // before all five words are known.
    stopAt(0x12, 3, SIGTERM);
    const CliRun r = qvlk({"write", "--power", "-6", "--json", "--port", port()});
    EXPECT_EQ(r.status, 128 + SIGTERM);
    EXPECT_FALSE(anyWriteFrame(frames()));
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["ok"], false);
    EXPECT_EQ(j["error"], "stopped by SIGTERM; nothing was written to the module");
}

// ------------------------------------------------------------ the line

TEST(LineSettings, TerminalThatIsNoModuleIsLeftAsItWasFound)
{
    // Nothing answers at the master end, so the command has to give up. The slave stays open here
    // so that its settings can be compared afterwards.
    qvlk::test::PtyPair pty;
    ASSERT_TRUE(pty.openMaster()) << pty.failure();
    ASSERT_TRUE(pty.openSlave()) << pty.failure();
    termios found{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &found), 0);
    // Line editing and echo are what a raw serial setup turns off, so a command that did not
    // restore the terminal would be noticed.
    found.c_lflag |= ICANON | ECHO;
    ::cfsetispeed(&found, B38400);
    ::cfsetospeed(&found, B38400);
    ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &found), 0);
    // Read again because tcsetattr() reports success even if only some of the changes were made;
    // the comparison needs what the terminal really holds.
    ASSERT_EQ(::tcgetattr(pty.slave(), &found), 0);

    const CliRun r = qvlk({"read", "--port", pty.path()});
    EXPECT_EQ(r.status, kNoModule) << r.err;
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
    EXPECT_EQ(::cfgetospeed(&after), B38400);
    EXPECT_EQ(after.c_lflag, found.c_lflag);
    EXPECT_EQ(after.c_iflag, found.c_iflag);
    EXPECT_EQ(after.c_oflag, found.c_oflag);
}

// ------------------------------------------------------------ conventions

TEST_F(CliOnLine, ShortOptionsAndHelpWorkAsTheLongOnes)
{
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-h"}, {"help"}, {"read", "-h"}}) {
        const CliRun r = qvlk(arguments);
        EXPECT_EQ(r.status, kOk) << arguments.front();
        // rfind() with position 0 can match only at the start, so this checks that the output
        // begins with the usage line.
        EXPECT_EQ(r.out.rfind("usage: qvlk COMMAND", 0), 0u) << r.out;
    }
    const CliRun r = qvlk({"read", "-p", port()});
    ASSERT_EQ(r.status, kOk) << r.err;
    EXPECT_NE(r.out.find(port() + ": read"), std::string::npos) << r.out;
    // An option that lacks its value is a usage error, not a read of some default port.
    EXPECT_EQ(qvlk({"read", "-p"}).status, kUsage);
}

struct JsonRefusal {
    const char* name;
    std::vector<std::string> arguments;
    const char* error;
    // Most refusals here come from the arguments themselves; the file that cannot be read
    // overrides this with kFileError.
    int status = kUsage;
};

void PrintTo(const JsonRefusal& c, std::ostream* os) { *os << c.name; }

class JsonRefusals : public CliOnLine, public ::testing::WithParamInterface<JsonRefusal> {};

TEST_P(JsonRefusals, PrintOneObjectWithTheStatusAndTheMessage)
{
    std::vector<std::string> arguments = GetParam().arguments;
    // --json comes after the faulty argument, so the refusal must be printed as JSON even when the
    // fault stands earlier on the line.
    arguments.insert(arguments.end(), {"--json", "--port", port()});
    const CliRun r = qvlk(arguments);
    EXPECT_EQ(r.status, GetParam().status);
    const auto j = nlohmann::json::parse(r.out); // exactly one object
    EXPECT_EQ(j["ok"], false);
    EXPECT_EQ(j["status"], GetParam().status);
    EXPECT_NE(j["error"].get<std::string>().find(GetParam().error), std::string::npos) << j.dump();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, JsonRefusals, ::testing::Values(
    JsonRefusal{"unknown_option", {"read", "--bogus"}, "unknown option --bogus"},
    JsonRefusal{"unknown_command", {"frobnicate"}, "unknown command 'frobnicate'"},
    JsonRefusal{"refused_value", {"write", "--power", "-7"}, "is not one of"},
    JsonRefusal{"chip_value", {"chip", "write", "--ook", "maybe"}, "--ook"},
    JsonRefusal{"missing_file", {"import", "/nonexistent/p.json"}, "cannot read /nonexistent/p.json", kFileError}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(CliOnLine, JsonRefusalOfAPortIsThatPortsObject)
{
    // Power code 12 is found only after the module has been read, so this refusal belongs to one
    // port and its object has to name it.
    setWords({0x80D8, 0xA620, 0x985C, 0x94A0, 0x5300});
    const CliRun r = qvlk({"write", "--frequency", "433.92", "--json", "--port", port()});
    EXPECT_EQ(r.status, kUsage);
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["port"], port());
    EXPECT_EQ(j["ok"], false);
    EXPECT_NE(j["error"].get<std::string>().find("power holds code 12"), std::string::npos) << j.dump();
}

} // namespace
} // namespace qvlk::cli::test
