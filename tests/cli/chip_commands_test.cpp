// qvlk chip: the panel's register image as named fields, through the panel's
// exchanges, against a simulated module on a pseudo-terminal.

#include "cli/exit_status.h"
#include "cli_fixture.h"

#include <nlohmann/json.hpp>

namespace qvlk::cli::test {
namespace {

using Chip = CliOnLine;

// The queries of one whole read: 0x12, the register number and two zero bytes, for registers 0 to
// 12 in order. Tests compare whole frame lists with it, so an extra, missing or reordered query
// shows.
std::vector<Frame> reads()
{
    std::vector<Frame> out;
    for (std::uint8_t i = 0; i < 13; ++i)
        out.push_back({0x12, i, 0, 0});
    return out;
}

// Sets the words in the simulated module itself, not over the line, so it adds nothing to the
// frames a test later compares.
void setImage(sim::PtyServer& server, const std::array<std::uint16_t, 13>& image)
{
    server.withModule([&](sim::ModuleSim& m) {
        for (int i = 0; i < 13; ++i)
            m.setReg(i, image[static_cast<std::size_t>(i)]);
    });
}

std::array<std::uint16_t, 13> image(sim::PtyServer& server)
{
    return server.withModule([](sim::ModuleSim& m) {
        std::array<std::uint16_t, 13> out{};
        for (int i = 0; i < 13; ++i)
            out[static_cast<std::size_t>(i)] = m.reg(i);
        return out;
    });
}

// CFG_SET: band 1, clock 2, load 8, ms, deviation 2; PWR_MAN a1 and dc;
// FREQ_SET F = 1568; RATE_SET R = 35; POWER_SET ook, power 2; LBD_TXSYN dwc and
// code 9 (no item); PUSH_BTN p4 and debounce 3; WKT_CMD R 5, M 200.
const std::array<std::uint16_t, 13> kImage = {0x1111, 0x8A8A, 0xC081, 0xA620, 0x0023, 0xBA00, 0xC289,
                                              0x7777, 0x00E0, 0x05C8, 0x1010, 0x2020, 0x3030};

TEST_F(Chip, ReadShowsTheFieldsByNameAndACodeThatNamesNoItemAsItsCode)
{
    setImage(server(), kImage);
    const CliRun r = qvlk({"chip", "read", "--json", "--port", port()});
    ASSERT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(frames(), reads());
    const auto j = nlohmann::json::parse(r.out);
    const auto& c = j["chip"];
    EXPECT_EQ(c["band_MHz"], 433);
    EXPECT_EQ(c["clock_output_MHz"], 1.66);
    EXPECT_EQ(c["load_capacitance_pF"], 12.5);
    EXPECT_EQ(c["deviation_kHz"], 90);
    EXPECT_EQ(c["ms"], true);
    EXPECT_EQ(c["a1"], true);
    EXPECT_EQ(c["a0"], false);
    EXPECT_EQ(c["dc"], true);
    EXPECT_EQ(c["frequency_MHz"], 433.92);
    EXPECT_EQ(c["bit_rate_bps"], 9578.54);
    EXPECT_EQ(c["ook"], true);
    EXPECT_EQ(c["output_power_dBm"], -6);
    EXPECT_EQ(c["dwc"], true);
    // The list's seven items end at code 6, so code 9 is given as an object holding the raw code,
    // which cannot be mistaken for a voltage.
    EXPECT_EQ(c["low_voltage_V"], nlohmann::json({{"code", 9}}));
    EXPECT_EQ(c["p4"], true);
    EXPECT_EQ(c["debounce_ms"], "none");
    EXPECT_EQ(c["wake_r"], 5);
    EXPECT_EQ(c["wake_m"], 200);
    EXPECT_EQ(j["chip_words"]["LBD_TXSYN"], "C289");

    const CliRun text = qvlk({"chip", "read", "--port", port()});
    EXPECT_NE(text.out.find("low voltage:  code 9 (names no item)"), std::string::npos) << text.out;
}

TEST_F(Chip, WriteChangesTheNamedFieldsKeepsTheRestAndVerifies)
{
    setImage(server(), kImage);
    const CliRun r =
        qvlk({"chip", "write", "--output-power", "-21dBm", "--ook", "off", "--a0", "on", "--port", port()});
    ASSERT_EQ(r.status, kOk) << r.err;
    // The four words rebuilt from fields hold nothing in kImage but their fixed bits and fields,
    // for instance 0xC289 = 0xC200 | 0x80 | 9, so only the two registers with named fields come
    // out different.
    auto expected = kImage;
    expected[2] = 0xC0C1; // a0 added
    expected[5] = 0xB700; // power 7, ook cleared
    // LBD_TXSYN keeps its code 9, which no item names; the other words go back as read.
    EXPECT_EQ(image(server()), expected);
    // The full exchange is 39 frames: 13 queries, 13 writes, then 13 queries again to verify.
    std::vector<Frame> sent = reads();
    // All 13 registers are written in order, changed or not, with the high byte first: register 2
    // goes out as 0x13, 2, 0xC0, 0xC1.
    for (std::uint8_t i = 0; i < 13; ++i)
        sent.push_back({0x13, i, static_cast<std::uint8_t>(expected[i] >> 8), static_cast<std::uint8_t>(expected[i])});
    const auto again = reads();
    sent.insert(sent.end(), again.begin(), again.end());
    EXPECT_EQ(frames(), sent);
}

TEST_F(Chip, WriteMismatchNamesTheRegister)
{
    setImage(server(), kImage);
    server().setFrameLog([this](const Frame& f) {
        // Puts the old word back when the write of register 5 is logged. This needs the module to
        // have stored the written word by then; in the other order B800 would replace BA00 and the
        // verification would pass.
        if (f[0] == 0x13 && f[1] == 5)
            server().withModule([](sim::ModuleSim& m) { m.setReg(5, 0xBA00); });
    });
    const CliRun r = qvlk({"chip", "write", "--output-power", "0", "--port", port()});
    EXPECT_EQ(r.status, kVerifyFailed);
    EXPECT_NE(r.err.find("POWER_SET (register 5) reads BA00 after writing B800"), std::string::npos) << r.err;
}

// A module that loses or cuts a reply: chip write composes only from a read
// that came whole, and never blames the chip for a write it may have taken.
struct ChipReadCase {
    const char* name;
    std::vector<std::string> command;
    // loseReply counts the replies to queries from 1, so 6 loses that of register 5. The 13 writes
    // do not count: 13 + 7 is the seventh reply of the verifying read, register 6. replyLength
    // already stops the read at its first query, register 0.
    sim::Options options;
    const char* says;
    bool written; // the 13 words went out before the read that stopped
};

void PrintTo(const ChipReadCase& c, std::ostream* os) { *os << c.name; }

// CliOnLine is a test fixture already, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second ::testing::Test base.
class ChipWholeRead : public CliOnLine, public ::testing::WithParamInterface<ChipReadCase> {};

TEST_P(ChipWholeRead, StopsAtAReplyThatDidNotComeWhole)
{
    setImage(server(), kImage);
    server().withModule([](sim::ModuleSim& m) { m.options() = GetParam().options; });
    std::vector<std::string> arguments = GetParam().command;
    arguments.insert(arguments.end(), {"--port", port()});
    const CliRun r = qvlk(arguments);
    // The status is the same before and after the writes: a verifying read that breaks off is a
    // missing answer, not a mismatch, so it is not kVerifyFailed.
    EXPECT_EQ(r.status, kNoModule);
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("did not take the write"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    bool anyWrite = false;
    for (const Frame& f : frames())
        anyWrite = anyWrite || f[0] == 0x13;
    EXPECT_EQ(anyWrite, GetParam().written);
    auto expected = kImage;
    if (GetParam().written)
        expected[5] = 0xB200; // ook cleared, all else as read
    EXPECT_EQ(image(server()), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ChipWholeRead, ::testing::Values(
    ChipReadCase{"write_reply_lost", {"chip", "write", "--ook", "off"}, {.loseReply = 6},
                 "no reply to the query of POWER_SET (register 5) within 40 ms; nothing was written", false},
    ChipReadCase{"write_reply_short", {"chip", "write", "--ook", "off"}, {.replyLength = 3},
                 "a reply of 3 bytes, too short to carry its word, to the query of CFG_HEAD (register 0); "
                 "nothing was written", false},
    ChipReadCase{"write_reply_long", {"chip", "write", "--ook", "off"}, {.replyLength = 7},
                 "a reply longer than six bytes to the query of CFG_HEAD (register 0)", false},
    ChipReadCase{"verifying_reply_lost", {"chip", "write", "--ook", "off"}, {.loseReply = 13 + 7},
                 "the chip's 13 words were written, but the read that verifies them stopped; the chip may or may "
                 "not hold them ('qvlk chip read' shows what it holds): no reply to the query of LBD_TXSYN (register 6)",
                 true},
    ChipReadCase{"read_reply_lost", {"chip", "read"}, {.loseReply = 4},
                 "no reply to the query of FREQ_SET (register 3)", false}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(Chip, RefusedFieldsSendNothing)
{
    // One refusal each: a voltage past the list's 2.8 V end, a switch value other than on or off,
    // a field the write does not take, a write without fields, an unknown command.
    for (const std::vector<std::string>& arguments : {
             std::vector<std::string>{"chip", "write", "--low-voltage", "3.0"},
             {"chip", "write", "--ook", "maybe"},
             {"chip", "write", "--frequency", "433.92"},
             {"chip", "write"},
             {"chip", "erase"},
         }) {
        std::vector<std::string> a = arguments;
        a.insert(a.end(), {"--port", port()});
        EXPECT_EQ(qvlk(a).status, kUsage) << a[1] << " " << (a.size() > 2 ? a[2] : "");
    }
    // A write would query the module before anything else, so an empty list shows that the
    // arguments are judged before the line is used.
    EXPECT_TRUE(frames().empty());
}

TEST_F(Chip, StatusShowsTheLowByteAndItsFlags)
{
    // Only the low byte counts: 0x81 has bit 7 (POR) and bit 0 (nIRQ) set, and the 0x12 above it
    // is left out of the 0081 shown.
    server().withModule([](sim::ModuleSim& m) { m.setStatus(0x1281); });
    const CliRun r = qvlk({"chip", "status", "--port", port()});
    ASSERT_EQ(r.status, kOk) << r.err;
    EXPECT_EQ(frames(), (std::vector<Frame>{Frame{0x11, 0, 0, 0}}));
    EXPECT_NE(r.out.find("status 0081, flags on: POR nIRQ"), std::string::npos) << r.out;
}

TEST_F(Chip, RestoreSendsTheFirstDrawOfAFreshRun)
{
    const CliRun r = qvlk({"chip", "restore", "--port", port()});
    ASSERT_EQ(r.status, kOk) << r.err;
    // A restore is a single 0x10 frame with three zero bytes, with no query before it.
    EXPECT_EQ(framesWhenThere(1), (std::vector<Frame>{Frame{0x10, 0, 0, 0}}));
}

TEST_F(Chip, SilentChipIsNoModule)
{
    server().withModule([](sim::ModuleSim& m) { m.options().silent = true; });
    for (const char* command : {"read", "status"}) {
        const CliRun r = qvlk({"chip", command, "--port", port()});
        EXPECT_EQ(r.status, kNoModule);
        EXPECT_NE(r.err.find("nothing answers"), std::string::npos) << r.err;
    }
    // A write starts with the read it composes from, so a silent module stops it at the query of
    // register 0. The frame list below spans all three commands of this test.
    const CliRun w = qvlk({"chip", "write", "--ook", "on", "--port", port()});
    EXPECT_EQ(w.status, kNoModule);
    // Each read stopped at its first, unanswered frame; nothing was written.
    EXPECT_EQ(frames(), (std::vector<Frame>{{0x12, 0, 0, 0}, {0x11, 0, 0, 0}, {0x12, 0, 0, 0}}));
}

} // namespace
} // namespace qvlk::cli::test
