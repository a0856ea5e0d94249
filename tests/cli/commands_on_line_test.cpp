// qvlk's commands against a simulated module on a pseudo-terminal: what each
// sends, what it says, and its exit status.

#include "cli/exit_status.h"
#include "cli_fixture.h"
#include "temp_files.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace qvlk::cli::test {
namespace {

namespace fs = std::filesystem;

// Tests that call no setWords rely on a fresh simulated module holding these words. Some fields
// the expectations below turn on: bits 4 and 5 of the first word are the band (1 is 433, 2 is 868,
// 3 is 915 MHz) and its low four bits the crystal load (8 is 12.5 pF, 3 is 10 pF); the low twelve
// bits of the second are the frequency step; the last digit of the third is the power code,
// counting down from 0 dBm by 3 dB.
const SettingsWords kDefaults{0x80D8, 0xA620, 0x9850, 0x94A0, 0x5300};

// Gives the frames a type: a range-for over a braced list cannot deduce its element type from bare
// lists of numbers.
Frame frame(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) { return {a, b, c, d}; }

using Commands = CliOnLine;

// The same frequency word means another frequency in another band. Step 0x620 is 1568: in the 915
// band that is 900 + 1568 x 0.0075 = 911.76 MHz, while in the 433 band it is 430 + 1568 x 0.0025 =
// 433.92 MHz. So the band must be decoded from the first word before the second can be shown.
TEST_F(Commands, ReadShowsWordsAndValuesAndSendsTheReadFrames)
{
    setWords({0x80F3, 0xA620, 0x98A2, 0x94A0, 0x5300});
    const CliRun r = qvlk({"read", "--port", port()});
    ASSERT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(frames(), kReadFrames);
    // The labels are matched with their padding, so changing the column width breaks this list
    // too.
    for (const char* shown :
         {"band:         915 MHz", "frequency:    911.76 MHz", "crystal load: 10 pF", "deviation:    +/-165 kHz",
          "power:        -6 dBm", "bandwidth:    134 kHz", "baud rate:    9600 bit/s", "data bits:    8",
          "parity:       none", "stop bits:    1", "80F3 A620 98A2 94A0 5300"})
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;
}

TEST_F(Commands, ReadShowsCodesThatNameNoItemAsRawCodes)
{
    // Power has the codes 0 to 7, so the last digit C, code 12, is outside the list. The top three
    // bits of 0xE0 give bandwidth code 7, and the 8 in 0x5800 is the data bits code. The read must
    // still succeed and show the numbers, not fail or pick a neighbouring item.
    setWords({0x80D8, 0xA620, 0x985C, 0x94E0, 0x5800});
    const CliRun r = qvlk({"read", "--port", port()});
    ASSERT_EQ(r.status, kOk) << r.err;
    EXPECT_NE(r.out.find("power:        code 12 (names no item)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("bandwidth:    code 7 (names no item)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("data bits:    code 8 (names no item)"), std::string::npos) << r.out;
}

TEST_F(Commands, WriteReadsWritesAndVerifiesKeepingValuesNotNamed)
{
    setWords({0x80F3, 0xA620, 0x98A2, 0x94A0, 0x5300});
    // No --band is given although the module is set to 915 MHz. The frequency word stays 0xA620,
    // because step 0x620 is 433.92 MHz in the 433 band; what changes is the band in the first word
    // (F3 to D3), the power code (2 to 7, which is -21 dBm) and the parity digit (0 to 3).
    const CliRun r =
        qvlk({"write", "--port", port(), "--frequency", "433.92", "--power", "-21dBm", "--parity", "even"});
    ASSERT_EQ(r.status, kOk) << r.err;
    // Band 433 from the frequency; load, deviation, bandwidth and the rest as they were.
    const SettingsWords expected{0x80D3, 0xA620, 0x98A7, 0x94A0, 0x5330};
    EXPECT_EQ(words(), expected);
    // The read has just found the module: the write frames follow it with no probe of their own.
    std::vector<Frame> sent = kReadFrames;
    // Five write frames go out although the frequency and bandwidth words are unchanged: once
    // something differs, the whole set is written.
    for (const Frame& f : {frame(0x13, 1, 0x80, 0xD3), frame(0x13, 3, 0xA6, 0x20), frame(0x13, 9, 0x98, 0xA7),
                           frame(0x13, 5, 0x94, 0xA0), frame(0x16, 0, 0x53, 0x30)})
        sent.push_back(f);
    // The second whole read is the verification, so it must come after the last write frame.
    sent.insert(sent.end(), kReadFrames.begin(), kReadFrames.end());
    EXPECT_EQ(frames(), sent);
    EXPECT_NE(r.out.find("written and verified"), std::string::npos) << r.out;
}

TEST_F(Commands, ImportOntoAModuleHoldingTheProfileIsVerifiedByItsOneRead)
{
    TempDir dir;
    const std::string profile = dir.file("golden.json");
    writeText(profile, R"({"format": "qvlk-profile", "version": 1, "settings": {"power_dBm": -6}})");
    // 0x9852 already holds power code 2, which is the profile's -6 dBm, so the import finds
    // nothing to change.
    setWords({0x80D8, 0xA620, 0x9852, 0x94A0, 0x5300});
    const std::string backup = dir.file("before.json");
    const CliRun r = qvlk({"import", profile, "--port", port(), "--backup", backup, "--json"});
    ASSERT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["done"], "unchanged, verified") << r.out;
    // One read and no write frame: the read that finds the words equal also counts as the
    // verification. The backup is still made from it.
    EXPECT_EQ(frames(), kReadFrames);
    EXPECT_NE(fileText(backup).find("power_dBm"), std::string::npos) << "no backup: " << fileText(backup);

    // The write command takes the same short cut when the value asked for is the one held.
    const CliRun write = qvlk({"write", "--port", port(), "--power", "-6"});
    EXPECT_EQ(write.status, kOk) << write.err;
    EXPECT_NE(write.out.find("unchanged, verified"), std::string::npos) << write.out;
}

TEST_F(Commands, WriteTakesTheNearestStepOnlyWhenAsked)
{
    // 433.921 MHz lies 1568.4 steps of 0.0025 MHz above 430, between two steps. Without --nearest
    // this is a usage error, found before the port is used.
    const CliRun refused = qvlk({"write", "--port", port(), "--frequency", "433.921"});
    EXPECT_EQ(refused.status, kUsage);
    EXPECT_NE(refused.err.find("the nearest step is 433.92 MHz"), std::string::npos) << refused.err;
    EXPECT_TRUE(frames().empty());

    // Step 0 in the frequency word makes the later 0xA620 proof of a write; with the default word
    // the check would hold even if nothing had been sent.
    setWords({0x80D8, 0xA000, 0x9850, 0x94A0, 0x5300});
    const CliRun taken = qvlk({"write", "--port", port(), "--frequency", "433.921", "--nearest"});
    ASSERT_EQ(taken.status, kOk) << taken.err;
    EXPECT_EQ(words().frequency, 0xA620);
    // The rounding is reported on stderr even though the command succeeds, so a user sees that the
    // value differs from the one typed.
    EXPECT_NE(taken.err.find("taken as its nearest step 433.92 MHz"), std::string::npos) << taken.err;
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* says;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a dump
// of its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// CliOnLine already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class Refusals : public CliOnLine, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, SendNothing)
{
    std::vector<std::string> arguments = GetParam().arguments;
    // A working port is added to each case, so the refusal comes from the arguments under test and
    // not from a missing port.
    arguments.insert(arguments.end(), {"--port", port()});
    const CliRun r = qvlk(arguments);
    EXPECT_EQ(r.status, kUsage);
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    EXPECT_TRUE(frames().empty());
    // words() looks into the simulator directly and sends no frame, so it can confirm the module's
    // state without disturbing the frame record.
    EXPECT_EQ(words(), kDefaults);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Write, Refusals, ::testing::Values(
    RefusalCase{"value_not_in_list", {"write", "--power", "-7"}, "is not one of 0, -3, -6, -9, -12, -15, -18, -21 (dBm)"},
    RefusalCase{"outside_band", {"write", "--band", "868", "--frequency", "433.92"}, "outside the 868 MHz band"},
    RefusalCase{"outside_band_range", {"write", "--band", "868", "--frequency", "880"}, "860.48 to 879.51 MHz"},
    RefusalCase{"not_a_step", {"write", "--frequency", "868.001"}, "nearest step is 868 MHz"},
    RefusalCase{"nothing_to_write", {"write"}, "nothing to write"},
    RefusalCase{"one_bad_value_stops_all", {"write", "--band", "433", "--stop-bits", "3"}, "1, 2"},
    RefusalCase{"unknown_option", {"write", "--powr", "0"}, "unknown option --powr"},
    RefusalCase{"value_for_read", {"read", "--band", "433"}, "--band is for write"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(Commands, ProfileOfANewerVersionIsRefusedBeforeAnythingIsSent)
{
    TempDir dir;
    // The settings are the ones that version 1 accepts in the import test above, which leaves the
    // version number as the sole ground for refusal.
    writeText(dir.file("p.json"), R"({"format": "qvlk-profile", "version": 2, "settings": {"power_dBm": -6}})");
    // Both ways of bringing in a profile must make the same check.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"import", dir.file("p.json")}, {"write", "--profile", dir.file("p.json")}}) {
        std::vector<std::string> a = arguments;
        a.insert(a.end(), {"--port", port()});
        const CliRun r = qvlk(a);
        EXPECT_EQ(r.status, kUsage);
        EXPECT_NE(r.err.find("version 2, newer than this qvlk reads (1)"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(frames().empty());
}

TEST_F(Commands, ExportThenImportGivesTheSameWords)
{
    TempDir dir;
    // Each word differs from its counterpart in kDefaults, so a word that the import failed to
    // restore would show.
    const SettingsWords taken{0x80FF, 0xAF3F, 0x98F7, 0x94C0, 0x6731};
    setWords(taken);
    const CliRun exported = qvlk({"export", dir.file("module.json"), "--port", port()});
    ASSERT_EQ(exported.status, kOk) << exported.err;
    const auto profile = nlohmann::json::parse(fileText(dir.file("module.json")));
    // Step 0xF3F is 3903, and 900 + 3903 x 0.0075 = 929.2725 MHz. Four decimals have to survive in
    // the file, or the import would land on another step or be refused.
    EXPECT_EQ(profile["settings"]["frequency_MHz"], 929.2725);

    // Moves the module away from the exported state; otherwise the import would find nothing to
    // write and the comparison below would prove nothing.
    setWords(kDefaults);
    const CliRun imported = qvlk({"import", dir.file("module.json"), "--port", port()});
    ASSERT_EQ(imported.status, kOk) << imported.err;
    EXPECT_EQ(words(), taken);
}

TEST_F(Commands, ExportKeepsCodesThatNameNoItemAndImportRefusesThem)
{
    TempDir dir;
    setWords({0x80FF, 0xAF3F, 0x985C, 0x94E0, 0x6731}); // power and bandwidth name no item
    const CliRun exported = qvlk({"export", dir.file("module.json"), "--port", port()});
    ASSERT_EQ(exported.status, kOk) << exported.err;
    const auto profile = nlohmann::json::parse(fileText(dir.file("module.json")));
    // The doubled braces build an object with the one key "code", not an array. A plain number
    // here could be mistaken for a power in dBm.
    EXPECT_EQ(profile["settings"]["power_dBm"], nlohmann::json({{"code", 12}}));
    EXPECT_EQ(profile["settings"]["bandwidth_kHz"], nlohmann::json({{"code", 7}}));

    setWords(kDefaults);
    // The export's read is still in the record and has to go before frames() can show that the
    // import sent nothing.
    server().withModule([](sim::ModuleSim& m) { m.clearFrames(); });
    const CliRun imported = qvlk({"import", dir.file("module.json"), "--port", port()});
    EXPECT_EQ(imported.status, kUsage);
    EXPECT_NE(imported.err.find("code 12 names no item"), std::string::npos) << imported.err;
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(words(), kDefaults);
}

TEST_F(Commands, DefaultRestoresThenReadsBack)
{
    // All five words are away from the defaults, so the 433.92 MHz expected at the end can only
    // come from a read made after the restore.
    setWords({0x80F3, 0xA000, 0x98A2, 0x9440, 0x1100});
    const CliRun r = qvlk({"default", "--port", port()});
    ASSERT_EQ(r.status, kOk) << r.err;
    // Unlike write, which starts with a whole read, default sends the presence probe alone, then
    // the restore frame 0x10, and then reads everything back.
    std::vector<Frame> sent{frame(0x12, 1, 0, 0), frame(0x10, 0, 0, 0)};
    sent.insert(sent.end(), kReadFrames.begin(), kReadFrames.end());
    EXPECT_EQ(frames(), sent);
    EXPECT_NE(r.out.find("frequency:    433.92 MHz"), std::string::npos) << r.out;
}

TEST_F(Commands, BackupHoldsTheSettingsFoundBeforeTheWrite)
{
    TempDir dir;
    const SettingsWords before{0x80F3, 0xA620, 0x98A2, 0x94A0, 0x5300};
    setWords(before);
    const CliRun r = qvlk({"write", "--port", port(), "--band", "433", "--backup", dir.file("before.json")});
    ASSERT_EQ(r.status, kOk) << r.err;
    // From 915 to 433 MHz the band bits go from 3 to 1, so 0xF3 becomes 0xD3 and the crystal load
    // 3 is kept.
    EXPECT_EQ(words().config, 0x80D3);
    const CliRun restored = qvlk({"import", dir.file("before.json"), "--port", port()});
    ASSERT_EQ(restored.status, kOk) << restored.err;
    // Importing the backup undoes the write, which shows that it was taken from the first read and
    // not from the verifying one.
    EXPECT_EQ(words(), before);
}

TEST_F(Commands, BackupThatCannotBeWrittenStopsTheWrite)
{
    const CliRun r = qvlk({"write", "--port", port(), "--band", "868", "--backup", "/nonexistent/dir/b.json"});
    EXPECT_EQ(r.status, kFileError);
    EXPECT_NE(r.err.find("nothing was written to the module"), std::string::npos) << r.err;
    // The read has to happen, since it supplies the backup's content, but no write frame may
    // follow once the backup has failed.
    EXPECT_EQ(frames(), kReadFrames);
    EXPECT_EQ(words(), kDefaults);
}

TEST_F(Commands, VerifyMismatchNamesTheWord)
{
    // A module that keeps its old deviation and power word whatever is written.
    server().setFrameLog([this](const Frame& f) {
        // 0x13 is the register write and the second byte its register. Putting 0x9850 back after
        // the write makes the verifying read differ from the 0x9851 that -3 dBm asks for.
        if (f[0] == 0x13 && f[1] == 9)
            server().withModule([](sim::ModuleSim& m) { m.setReg(9, 0x9850); });
    });
    const CliRun r = qvlk({"write", "--port", port(), "--power", "-3"});
    EXPECT_EQ(r.status, kVerifyFailed);
    EXPECT_NE(r.err.find("deviation and power word (register 9) reads 9850 after writing 9851"), std::string::npos)
        << r.err;
    // Words that read back as written must not be listed with the one that does not.
    EXPECT_EQ(r.err.find("configuration word"), std::string::npos) << r.err;
}

TEST_F(Commands, ModuleThatReadsZeroAtTheProbeIsReportedAsNothingAnswering)
{
    // The module still replies, but with a configuration word of 0, which qvlk takes as no module
    // being there.
    server().withModule([](sim::ModuleSim& m) { m.options().zeroConfig = true; });
    for (const char* command : {"read", "default"}) {
        const CliRun r = qvlk({command, "--port", port()});
        EXPECT_EQ(r.status, kNoModule);
        EXPECT_NE(r.err.find("nothing answers: the presence probe read 0"), std::string::npos) << r.err;
    }
    const CliRun w = qvlk({"write", "--port", port(), "--band", "868"});
    EXPECT_EQ(w.status, kNoModule);
    // Only the probes went out.
    EXPECT_EQ(frames(), std::vector<Frame>(3, frame(0x12, 1, 0, 0)));
}

// A probe that brings no word stops default with the reason write gives for
// the same module, and nothing but the probe goes out.
struct ProbeFault {
    // Becomes the test's name, so it has to be unique and made of letters, digits and underscores.
    const char* name;
    // Replaces the simulator's options as a whole; fields a case does not name keep their default
    // values.
    sim::Options options;
    // Must appear in write's message, so that the comparison with default cannot pass on a wrong
    // reason shared by both.
    const char* says;
};

void PrintTo(const ProbeFault& c, std::ostream* os) { *os << c.name; }

class DefaultProbe : public CliOnLine, public ::testing::WithParamInterface<ProbeFault> {};

TEST_P(DefaultProbe, FailsForTheReasonWriteGives)
{
    // GetParam is static, which is why this lambda can call it without capturing the test.
    server().withModule([](sim::ModuleSim& m) { m.options() = GetParam().options; });
    const CliRun w = qvlk({"write", "--port", port(), "--band", "868"});
    constexpr std::string_view writeEnd = "; nothing was written\n";
    ASSERT_TRUE(w.err.ends_with(writeEnd)) << w.err;
    // What remains is the port and the cause, without write's own ending; default has to begin its
    // message with exactly this text.
    const std::string reason = w.err.substr(0, w.err.size() - writeEnd.size());
    ASSERT_NE(reason.find(GetParam().says), std::string::npos) << w.err;
    // A late module takes each frame late too.
    const auto settled = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * GetParam().options.answerDelayMs));
    };
    // For late_reply this waits 300 ms. Without it, write's probe could be recorded after the
    // clearing below and be counted as one of default's frames.
    settled();
    server().withModule([](sim::ModuleSim& m) { m.clearFrames(); });

    const CliRun d = qvlk({"default", "--port", port()});
    // Here the wait has the opposite purpose: default's own probe must have been recorded before
    // the frames are compared.
    settled();
    EXPECT_EQ(d.status, w.status);
    // rfind with position 0 tests whether the message starts with the reason.
    EXPECT_EQ(d.err.rfind(reason, 0), 0u) << d.err;
    EXPECT_NE(d.err.find("the restore frame was not sent"), std::string::npos) << d.err;
    EXPECT_EQ(frames(), std::vector<Frame>{frame(0x12, 1, 0, 0)});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Faults, DefaultProbe, ::testing::Values(
    // The message says how long the reply was waited for: two units of 20 ms.
    ProbeFault{"silent", {.silent = true}, "no reply to the presence probe within 40 ms"},
    ProbeFault{"late_reply", {.answerDelayMs = 150}, "no reply to the presence probe within 40 ms"},
    ProbeFault{"reply_too_long", {.replyLength = 7}, "a reply longer than six bytes"},
    ProbeFault{"reply_too_short", {.replyLength = 3}, "a reply of 3 bytes, too short"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(Commands, JsonParsesBackWithSettingsAndWords)
{
    const CliRun r = qvlk({"read", "--json", "--port", port()});
    ASSERT_EQ(r.status, kOk) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["port"], port());
    EXPECT_EQ(j["status"], 0);
    // Compared as exact doubles: the printed number must parse to the same double as the literal,
    // so a rounding error left in the last digits would fail.
    EXPECT_EQ(j["settings"]["frequency_MHz"], 433.92);
    EXPECT_EQ(j["settings"]["crystal_load_pF"], 12.5);
    EXPECT_EQ(j["words"]["config"], "80D8");
    EXPECT_EQ(j["words"]["com_format"], "5300");

    server().withModule([](sim::ModuleSim& m) { m.options().silent = true; });
    const CliRun silent = qvlk({"read", "--json", "--port", port()});
    EXPECT_EQ(silent.status, kNoModule);
    // A failed read must still put a complete JSON object on standard output, for scripts that
    // parse it whatever the exit status.
    const auto f = nlohmann::json::parse(silent.out);
    EXPECT_EQ(f["ok"], false);
    EXPECT_EQ(f["status"], kNoModule);
}

TEST_F(Commands, SeveralPortsRunSideBySide)
{
    constexpr std::size_t kPorts = 8;
    // Starts the servers beforehand, so that their start-up is not counted in either timing.
    for (std::size_t i = 0; i < kPorts; ++i)
        server(i);
    auto timed = [](const std::vector<std::string>& arguments) {
        const auto start = std::chrono::steady_clock::now();
        CliRun r = qvlk(arguments);
        return std::pair(r, std::chrono::steady_clock::now() - start);
    };
    // The baseline uses another power than the run below; had port 0 already held -9 dBm, its part
    // of that run would be a read without writes.
    const auto [one, oneTime] = timed({"write", "--port", port(0), "--power", "-12", "--json"});
    ASSERT_EQ(one.status, kOk) << one.err;

    std::vector<std::string> arguments{"write", "--power", "-9", "--json"};
    for (std::size_t i = 0; i < kPorts; ++i)
        arguments.insert(arguments.end(), {"--port", port(i)});
    const auto [all, allTime] = timed(arguments);
    ASSERT_EQ(all.status, kOk) << all.err;
    // One line per port, in the order given.
    std::istringstream lines(all.out);
    std::string line;
    std::size_t i = 0;
    for (; std::getline(lines, line); ++i) {
        // Must stop the loop before port(i), because the fixture starts a new server for an index
        // it does not have yet.
        ASSERT_LT(i, kPorts);
        EXPECT_EQ(nlohmann::json::parse(line)["port"], port(i));
        EXPECT_EQ(words(i).deviationPower, 0x9853);
    }
    EXPECT_EQ(i, kPorts);
    // 28 delay units of 20 ms each way; eight ports in a row would take eight times that.
    EXPECT_LT(allTime, oneTime * 2) << "one port " << std::chrono::duration<double>(oneTime).count() << " s, eight "
                                    << std::chrono::duration<double>(allTime).count() << " s";
}

TEST_F(Commands, OnePortFailingMakesTheRunFailAndTheOthersStillRun)
{
    // The failing port is the middle one, so the test covers a port named before it and one named
    // after it.
    server(1).withModule([](sim::ModuleSim& m) { m.options().silent = true; });
    const CliRun r = qvlk({"write", "--band", "868", "--port", port(0), "--port", port(1), "--port", port(2)});
    EXPECT_EQ(r.status, kNoModule);
    EXPECT_EQ(words(0).config, 0x80E8);
    EXPECT_EQ(words(2).config, 0x80E8);
    EXPECT_NE(r.err.find(port(1) + ": nothing answers"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 of 3 ports failed"), std::string::npos) << r.err;
}

TEST_F(Commands, SeveralPortsNeedAFileNamePerPort)
{
    TempDir dir;
    const CliRun refused = qvlk({"export", dir.file("m.json"), "--port", port(0), "--port", port(1)});
    EXPECT_EQ(refused.status, kUsage);
    EXPECT_TRUE(frames(0).empty());
    // {port} is replaced by the last component of the port's path: /dev/pts/3 would give m-3.json.
    const CliRun r = qvlk({"export", dir.file("m-{port}.json"), "--port", port(0), "--port", port(1)});
    ASSERT_EQ(r.status, kOk) << r.err;
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(fs::exists(dir.file("m-" + fs::path(port(i)).filename().string() + ".json")));
}

TEST_F(Commands, TraceShowsEveryFrameAndReplyWithItsTime)
{
    const CliRun r = qvlk({"read", "--trace", "--port", port()});
    ASSERT_EQ(r.status, kOk) << r.err;
    std::istringstream lines(r.err);
    std::string line;
    std::vector<std::string> sent, received;
    double last = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        double time = -1;
        std::string device, direction;
        // Extraction stops right after the direction sign, so what getline takes next begins with
        // a space, as the expected strings do.
        fields >> time >> device >> direction;
        EXPECT_GE(time, last) << line;
        last = time;
        EXPECT_EQ(device, port()) << line;
        std::string rest;
        std::getline(fields, rest);
        (direction == ">" ? sent : received).push_back(rest);
    }
    EXPECT_EQ(sent, (std::vector<std::string>{" 12 01 00 00", " 12 03 00 00", " 12 09 00 00", " 12 05 00 00",
                                              " 15 05 00 00"}));
    ASSERT_EQ(received.size(), 5u);
    // The reply repeats the command and register, carries the word 80D8 and ends with carriage
    // return and line feed.
    EXPECT_EQ(received[0], " 12 01 80 D8 0D 0A");
}

// ------------------------------------------------------------ ports that cannot serve

TEST(PortFailures, SayWhatToDo)
{
    TempDir dir;
    writeText(dir.file("plain"), "");
    const CliRun absent = qvlk({"read", "--port", dir.file("ttyUSB9")});
    EXPECT_EQ(absent.status, kCannotOpen);
    EXPECT_NE(absent.err.find("no such device; 'qvlk ports' lists"), std::string::npos) << absent.err;

    const CliRun file = qvlk({"read", "--port", dir.file("plain")});
    EXPECT_EQ(file.status, kNotSerial);
    EXPECT_NE(file.err.find(": not a serial line"), std::string::npos) << file.err;
    // The file must still be empty: no query may be written into something that is not a serial
    // line.
    EXPECT_EQ(fileText(dir.file("plain")), "");

    // A character device that is not a terminal, so looking at the file type alone would not be
    // enough to turn it down.
    const CliRun null = qvlk({"write", "--band", "433", "--port", "/dev/null"});
    EXPECT_EQ(null.status, kNotSerial);
}

TEST_F(Commands, PortHeldByAnotherProgramIsSaidToBe)
{
    // Stays in scope until the test ends, so the device is still held when the command tries to
    // open it.
    OpenResult held = openSerialDevice(port());
    ASSERT_EQ(held.status, OpenStatus::Opened);
    const CliRun r = qvlk({"read", "--port", port()});
    EXPECT_EQ(r.status, kCannotOpen);
    EXPECT_NE(r.err.find(port() + ": held by another program"), std::string::npos) << r.err;
    EXPECT_TRUE(frames().empty());
}

TEST_F(Commands, PortsListsGivenPortsAndProbesThem)
{
    server(1).withModule([](sim::ModuleSim& m) { m.options().silent = true; });
    const CliRun r =
        qvlk({"ports", "--probe", "--json", "--port", port(0), "--port", port(1), "--port", "/nonexistent"});
    // A silent port and one that cannot be opened are findings of the listing, not failures of the
    // command.
    EXPECT_EQ(r.status, kOk) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::vector<nlohmann::json> listed;
    while (std::getline(lines, line))
        listed.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]["answers"], true);
    EXPECT_EQ(listed[0]["config"], "80D8");
    EXPECT_EQ(listed[1]["answers"], false);
    EXPECT_EQ(listed[2]["open"], false);
    // The probe is the one frame; nothing follows it, answered or not.
    EXPECT_EQ(frames(0), std::vector<Frame>{frame(0x12, 1, 0, 0)});
    EXPECT_EQ(frames(1), std::vector<Frame>{frame(0x12, 1, 0, 0)});

    const CliRun plain = qvlk({"ports", "--port", port(0)});
    EXPECT_EQ(plain.status, kOk);
    EXPECT_EQ(plain.out, port(0) + ": can be opened\n");
    // Still the one frame from the first run: without --probe the port is opened but nothing is
    // sent.
    EXPECT_EQ(frames(0).size(), 1u);
}

} // namespace
} // namespace qvlk::cli::test
