/*
 * Checks a simulated module that speaks a four-byte command protocol, first directly and then
 * behind an in-memory device. Bytes go in through receive(), which returns the answer at once;
 * reg(), comFormat() and frames() then show what the module holds, apart from what it says. Two
 * tables drive the parameterised tests: one lists single queries, the other pairs sets of options
 * with the answers expected to the same four queries. The device tests share one module with the
 * device, so they can follow bytes from write() through the module to bytesWaiting() and read().
 */
#include "sim/module_sim.h"
#include "sim/sim_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qvlk::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes send(ModuleSim& module, const Bytes& bytes) { return module.receive(bytes); }

// ---------------------------------------------------------------- queries

struct QueryCase {
    std::string name;
    Bytes frame;
    Bytes answer;
};

// GoogleTest finds this by the namespace of QueryCase, so it must stay beside the struct. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

class ModuleQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(ModuleQuery, AnswersEchoWordHighFirstCrLf)
{
    ModuleSim module;
    // Only the Status row reads this word. Its two bytes differ, so an answer sent low byte first
    // would fail.
    module.setStatus(0x1357);
    EXPECT_EQ(send(module, GetParam().frame), GetParam().answer);
    EXPECT_EQ(module.queriesAnswered(), 1);
}

// The lambda turns each name into part of the test's name, so names must be unique and made of
// letters and digits, without spaces.
INSTANTIATE_TEST_SUITE_P(
    PowerUp, ModuleQuery,
    ::testing::Values(
        QueryCase{"Config", {0x12, 0x01, 0, 0}, {0x12, 0x01, 0x80, 0xD8, 0x0D, 0x0A}},
        QueryCase{"Frequency", {0x12, 0x03, 0, 0}, {0x12, 0x03, 0xA6, 0x20, 0x0D, 0x0A}},
        QueryCase{"Bandwidth", {0x12, 0x05, 0, 0}, {0x12, 0x05, 0x94, 0xA0, 0x0D, 0x0A}},
        QueryCase{"DeviationPower", {0x12, 0x09, 0, 0}, {0x12, 0x09, 0x98, 0x50, 0x0D, 0x0A}},
        QueryCase{"OtherRegisterIsZero", {0x12, 0x0C, 0, 0}, {0x12, 0x0C, 0x00, 0x00, 0x0D, 0x0A}},
        // The console may send data bytes with a read; they must not leak into the answer.
        QueryCase{"DataBytesOfReadIgnored", {0x12, 0x01, 0xFF, 0xFF}, {0x12, 0x01, 0x80, 0xD8, 0x0D, 0x0A}},
        QueryCase{"RegisterBeyondTwelveIsZero", {0x12, 0x0D, 0, 0}, {0x12, 0x0D, 0x00, 0x00, 0x0D, 0x0A}},
        QueryCase{"Status", {0x11, 0x00, 0, 0}, {0x11, 0x00, 0x13, 0x57, 0x0D, 0x0A}},
        QueryCase{"ComFormat", {0x15, 0x05, 0, 0}, {0x15, 0x05, 0x53, 0x00, 0x0D, 0x0A}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- writes and state

TEST(ModuleState, WrittenRegisterReadsBackAndOthersKeepTheirWords)
{
    ModuleSim module;
    // The last two bytes are the word, high byte first: 0x12, 0x34 is stored as 0x1234. A write
    // gets no answer.
    EXPECT_TRUE(send(module, {0x13, 0x03, 0x12, 0x34}).empty());
    EXPECT_EQ(module.reg(3), 0x1234);
    EXPECT_EQ(module.reg(1), kDefaultConfig);
    EXPECT_EQ(send(module, {0x12, 0x03, 0, 0}), (Bytes{0x12, 0x03, 0x12, 0x34, 0x0D, 0x0A}));

    EXPECT_TRUE(send(module, {0x13, 0x00, 0x00, 0x00}).empty());
    EXPECT_EQ(module.reg(0), 0);
}

TEST(ModuleState, WriteBeyondLastRegisterChangesNothing)
{
    ModuleSim module;
    // The copy serves as the reference, so the test holds for whatever words the module starts
    // with.
    const ModuleSim before = module;
    // Registers run from 0 to 12, so 0x0D is the first number past the end and 0xFF the largest a
    // byte can hold.
    EXPECT_TRUE(send(module, {0x13, 0x0D, 0xAB, 0xCD}).empty());
    EXPECT_TRUE(send(module, {0x13, 0xFF, 0xAB, 0xCD}).empty());
    for (int n = 0; n < 13; ++n)
        EXPECT_EQ(module.reg(n), before.reg(n)) << "register " << n;
}

TEST(ModuleState, ComFormatWriteReadsBack)
{
    ModuleSim module;
    // The write carries 0x00 in its second byte while the query below carries 0x05; both reach the
    // same word.
    EXPECT_TRUE(send(module, {0x16, 0x00, 0x4A, 0x07}).empty());
    EXPECT_EQ(module.comFormat(), 0x4A07);
    EXPECT_EQ(send(module, {0x15, 0x05, 0, 0}), (Bytes{0x15, 0x05, 0x4A, 0x07, 0x0D, 0x0A}));
}

TEST(ModuleState, RestoreDefaultsWithAnySelectorResetsEveryWord)
{
    for (const std::uint8_t selector : {0x00, 0x08}) {
        ModuleSim module;
        // Gives each register its own word that is no default: register 3 gets 0x1103. The counter
        // is a std::uint8_t because an int variable would not be accepted inside the braces of a
        // byte vector.
        for (std::uint8_t n = 0; n < 13; ++n)
            send(module, {0x13, n, 0x11, n});
        send(module, {0x16, 0x00, 0x22, 0x22});

        EXPECT_TRUE(send(module, {0x10, selector, 0, 0}).empty());
        for (int n = 0; n < 13; ++n) {
            // Four registers have a default of their own; the others go back to 0. For n = 5 the
            // first two tests fail and the third gives kDefaultBandwidth.
            const std::uint16_t expected = n == 1   ? kDefaultConfig
                                           : n == 3 ? kDefaultFrequency
                                           : n == 5 ? kDefaultBandwidth
                                           : n == 9 ? kDefaultDeviationPower
                                                    : 0;
            EXPECT_EQ(module.reg(n), expected) << "register " << n << ", selector " << int(selector);
        }
        EXPECT_EQ(module.comFormat(), kDefaultComFormat);
    }
}

TEST(ModuleFrames, SplitFrameIsAssembledAcrossReceives)
{
    ModuleSim module;
    // The pieces are 1, 2, 3 and 2 bytes long, eight in all, which makes two frames. After the
    // first two pieces three bytes are held, one short of a frame, so nothing is answered or
    // recorded yet.
    EXPECT_TRUE(send(module, {0x12}).empty());
    EXPECT_TRUE(send(module, {0x01, 0x00}).empty());
    EXPECT_TRUE(module.frames().empty());
    // The rest of the first frame and the start of the next in one piece.
    EXPECT_EQ(send(module, {0x00, 0x12, 0x03}), (Bytes{0x12, 0x01, 0x80, 0xD8, 0x0D, 0x0A}));
    // Completes the frame whose first two bytes came at the end of the piece before.
    EXPECT_EQ(send(module, {0x00, 0x00}), (Bytes{0x12, 0x03, 0xA6, 0x20, 0x0D, 0x0A}));
    EXPECT_EQ(module.frames(), (std::vector<Frame>{{0x12, 0x01, 0, 0}, {0x12, 0x03, 0, 0}}));
}

TEST(ModuleFrames, SeveralFramesInOneReceiveAnswerInOrder)
{
    ModuleSim module;
    // A write to register 5, a read of it and a com format query. The read must already see
    // 0xBEEF, so each frame has to take effect before the next is looked at.
    const Bytes answers = send(module, {0x13, 0x05, 0xBE, 0xEF, 0x12, 0x05, 0, 0, 0x15, 0x05, 0, 0});
    EXPECT_EQ(answers, (Bytes{0x12, 0x05, 0xBE, 0xEF, 0x0D, 0x0A, 0x15, 0x05, 0x53, 0x00, 0x0D, 0x0A}));
    EXPECT_EQ(module.frames().size(), 3u);
}

TEST(ModuleFrames, UnknownOpCodesAreRecordedButIgnored)
{
    ModuleSim module;
    // 0x14 and 0x17 lie next to codes that are in use, and 0x92 is the read code 0x12 with its top
    // bit set. The rest of the frame names register 1 and the word 0x1234, so a code mistaken for
    // a write would show up in the checks below.
    for (const std::uint8_t op : {0x00, 0x14, 0x17, 0x92, 0xFF})
        EXPECT_TRUE(send(module, {op, 0x01, 0x12, 0x34}).empty()) << "op " << int(op);
    EXPECT_EQ(module.frames().size(), 5u);
    EXPECT_EQ(module.reg(1), kDefaultConfig);
    EXPECT_EQ(module.comFormat(), kDefaultComFormat);
    EXPECT_EQ(module.queriesAnswered(), 0);
    // Still in step with the frame boundaries.
    EXPECT_EQ(send(module, {0x12, 0x01, 0, 0}).size(), 6u);
}

// ---------------------------------------------------------------- options

const std::vector<Bytes> kQueries = {{0x12, 0x01, 0, 0}, {0x12, 0x03, 0, 0}, {0x11, 0x00, 0, 0}, {0x15, 0x05, 0, 0}};
// In the order of kQueries. The status word is 0 here because the option tests never set one.
const std::vector<Bytes> kFullAnswers = {{0x12, 0x01, 0x80, 0xD8, 0x0D, 0x0A},
                                         {0x12, 0x03, 0xA6, 0x20, 0x0D, 0x0A},
                                         {0x11, 0x00, 0x00, 0x00, 0x0D, 0x0A},
                                         {0x15, 0x05, 0x53, 0x00, 0x0D, 0x0A}};

struct OptionCase {
    std::string name;
    Options options;
    std::vector<Bytes> answers; // one per entry of kQueries
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

// A function rather than a plain list, because the rows for shortened answers are computed from
// kFullAnswers.
std::vector<OptionCase> optionCases()
{
    std::vector<OptionCase> cases;
    cases.push_back({"Silent", Options{.silent = true}, {{}, {}, {}, {}}});
    // Cuts each answer after the given number of bytes: length 3 leaves 0x12, 0x01, 0x80 of the
    // first. Six is the whole answer, and going further would run past the end of the vectors.
    for (int length = 1; length <= 6; ++length) {
        OptionCase c{"ReplyLength" + std::to_string(length), Options{.replyLength = length}, {}};
        for (const auto& full : kFullAnswers)
            c.answers.emplace_back(full.begin(), full.begin() + length);
        cases.push_back(c);
    }
    // A reply length above six pads the answer with 0x55, here three times.
    cases.push_back({"FloodOfNine",
                     Options{.replyLength = 9},
                     {{0x12, 0x01, 0x80, 0xD8, 0x0D, 0x0A, 0x55, 0x55, 0x55},
                      {0x12, 0x03, 0xA6, 0x20, 0x0D, 0x0A, 0x55, 0x55, 0x55},
                      {0x11, 0x00, 0x00, 0x00, 0x0D, 0x0A, 0x55, 0x55, 0x55},
                      {0x15, 0x05, 0x53, 0x00, 0x0D, 0x0A, 0x55, 0x55, 0x55}}});
    cases.push_back({"ZeroConfigOnlyRegisterOne",
                     Options{.zeroConfig = true},
                     {{0x12, 0x01, 0x00, 0x00, 0x0D, 0x0A}, kFullAnswers[1], kFullAnswers[2], kFullAnswers[3]}});
    cases.push_back({"AnswerFirstTwo", Options{.answerFirst = 2}, {kFullAnswers[0], kFullAnswers[1], {}, {}}});
    // Zero is a real limit that silences the module from the first query on, unlike leaving the
    // option unset.
    cases.push_back({"AnswerFirstZero", Options{.answerFirst = 0}, {{}, {}, {}, {}}});
    // Replies are counted from 1, and only the one with that number is dropped; later queries are
    // answered again.
    cases.push_back(
        {"LoseTheSecondReply", Options{.loseReply = 2}, {kFullAnswers[0], {}, kFullAnswers[2], kFullAnswers[3]}});
    cases.push_back(
        {"LoseTheLastReply", Options{.loseReply = 4}, {kFullAnswers[0], kFullAnswers[1], kFullAnswers[2], {}}});
    return cases;
}

class ModuleOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ModuleOptions, ShapeTheAnswers)
{
    ModuleSim module(GetParam().options);
    // One module takes all four queries, since answerFirst and loseReply count across them; a new
    // module for each would start the count again.
    for (std::size_t i = 0; i < kQueries.size(); ++i)
        EXPECT_EQ(send(module, kQueries[i]), GetParam().answers[i]) << "query " << i;
    // Options change what the module says, never what it holds.
    EXPECT_EQ(module.reg(1), kDefaultConfig);
    // A query counts as received even when its answer was held back.
    EXPECT_EQ(module.frames().size(), kQueries.size());
}

INSTANTIATE_TEST_SUITE_P(Table, ModuleOptions, ::testing::ValuesIn(optionCases()),
                         [](const auto& info) { return info.param.name; });

TEST(ModuleOptionsLive, ChangedOptionsApplyToTheNextQuery)
{
    ModuleSim module;
    EXPECT_EQ(send(module, kQueries[0]).size(), 6u);
    // options() gives access to the module's own options, so the change works without building a
    // new module.
    module.options().silent = true;
    EXPECT_TRUE(send(module, kQueries[0]).empty());
}

// ---------------------------------------------------------------- in-memory device

class SimDeviceTest : public ::testing::Test {
protected:
    // Shared with the device, so a test can look at the module behind it. It must be declared
    // before the device, because members are initialised in order of declaration.
    std::shared_ptr<ModuleSim> module = std::make_shared<ModuleSim>();
    SimDevice device{module};

    // Makes a single read and trims the buffer to the bytes it returned; a read without a value
    // counts as none. The default of 16 has room for a six-byte answer.
    Bytes readAll(std::size_t capacity = 16)
    {
        Bytes buffer(capacity);
        buffer.resize(device.read(buffer).value_or(0));
        return buffer;
    }
};

TEST_F(SimDeviceTest, QueryAnswerWaitsAndIsReadInPieces)
{
    const Bytes frame{0x12, 0x03, 0, 0};
    device.write(frame);
    EXPECT_EQ(device.written(), frame);
    EXPECT_EQ(module->frames().size(), 1u);
    // Stops the test here on failure, since the reads below count on six bytes being there.
    ASSERT_EQ(device.bytesWaiting(), 6u);

    Bytes head(4);
    EXPECT_EQ(device.read(head), std::optional<std::size_t>(4));
    EXPECT_EQ(head, (Bytes{0x12, 0x03, 0xA6, 0x20}));
    EXPECT_EQ(device.bytesWaiting(), 2u);
    EXPECT_EQ(readAll(), (Bytes{0x0D, 0x0A}));
    EXPECT_EQ(device.bytesWaiting(), 0u);
    EXPECT_TRUE(readAll().empty());
}

TEST_F(SimDeviceTest, WriteFrameReachesTheModuleWithoutAnswer)
{
    // Register 9 starts with a word other than 0, so reading 0 back proves that the frame arrived.
    device.write(Bytes{0x13, 0x09, 0x00, 0x00});
    EXPECT_EQ(module->reg(9), 0);
    EXPECT_EQ(device.bytesWaiting(), 0u);
}

TEST_F(SimDeviceTest, WrittenBytesAccumulateAndSplitFramesStillAnswer)
{
    device.write(Bytes{0x12, 0x01});
    EXPECT_EQ(device.bytesWaiting(), 0u);
    device.write(Bytes{0x00, 0x00});
    EXPECT_EQ(device.written(), (Bytes{0x12, 0x01, 0x00, 0x00}));
    EXPECT_EQ(device.bytesWaiting(), 6u);
}

TEST_F(SimDeviceTest, InjectedBytesQueueAheadOfLaterAnswersAndDiscardClearsAll)
{
    device.inject(Bytes{0xAA, 0xBB});
    device.write(Bytes{0x11, 0x00, 0, 0});
    // The two injected bytes come first, then the first byte of the six-byte answer, which leaves
    // five.
    EXPECT_EQ(readAll(3), (Bytes{0xAA, 0xBB, 0x11}));
    EXPECT_EQ(device.bytesWaiting(), 5u);

    device.inject(Bytes{0xCC});
    // Drops the rest of the answer and the injected byte alike, but not the module's record of the
    // frame.
    device.discardInput();
    EXPECT_EQ(device.bytesWaiting(), 0u);
    EXPECT_TRUE(readAll().empty());
    EXPECT_EQ(module->frames().size(), 1u);
}

} // namespace
} // namespace qvlk::sim
