// The chip's exchanges on an in-memory module: the frames it receives, where
// the delay units fall between them, and what comes back.

#include "chip/chip_exchange.h"

#include "platform/conversions.h"
#include "sim/module_sim.h"
#include "sim/sim_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qvlk {
namespace {

using Frames = std::vector<sim::Frame>;
using Pacing = std::vector<std::size_t>;

// The conversion reports the text with a dollar sign before it, as the ConsoleValue cases show;
// here nothing follows the sign, because no reply gave any digits.
const std::string kSilentReport = "'$' is not a valid integer value";

// Notes at every delay unit how many frames the module had received by then.
class PacedDelay final : public Delay {
public:
    // The count tells where a wait falls: a unit right after the first frame records 1, one before
    // any frame records 0. Without a module it also records 0.
    void unit() override { framesAtUnits.push_back(module ? module->frames().size() : 0); }
    std::shared_ptr<sim::ModuleSim> module;
    Pacing framesAtUnits;
};

// Gives every register a word of its own, so a shifted or swapped register shows up. Word 0 is
// 0x1111, word 1 is 0x2222 + 1 = 0x2223 and word 12 is 0xDDDD + 12 = 0xDDE9. The factor i % 15 + 1
// stays within 1 to 15, which keeps the product within 16 bits.
ChipImage distinctWords()
{
    ChipImage words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(0x1111 * (i % 15 + 1) + i);
    return words;
}

class ChipExchange : public ::testing::Test {
protected:
    // The test, the delay and the device share one module, so frames, waits and registers describe
    // the same exchange. Connecting again replaces the module and its frames, but framesAtUnits
    // keeps what it had.
    void connect(sim::Options options = {})
    {
        module_ = std::make_shared<sim::ModuleSim>(options);
        delay_.module = module_;
        link_.adopt(std::make_unique<sim::SimDevice>(module_));
    }
    // The line fails once the device has taken `frames` frames.
    void connectPulled(int frames)
    {
        module_ = std::make_shared<sim::ModuleSim>();
        delay_.module = module_;
        auto device = std::make_unique<sim::SimDevice>(module_);
        // Operations are counted from 1: with frames = 4, writes one to four go through and the
        // fifth fails.
        device->failAt(sim::SimDevice::Operation::Write, frames + 1);
        link_.adopt(std::move(device));
    }
    // Sets the registers directly, without a frame, so the frames a test compares come from the
    // exchange alone. Must follow connect or connectPulled, which create the module.
    void hold(const ChipImage& words)
    {
        for (int i = 0; i < kChipWordCount; ++i)
            module_->setReg(i, words[static_cast<std::size_t>(i)]);
    }
    Frames frames() const { return module_->frames(); }

    std::shared_ptr<sim::ModuleSim> module_;
    // Declared before link_, which is built from it; members are initialised in this order and
    // destroyed in reverse.
    PacedDelay delay_;
    SerialLink link_{delay_};
};

sim::Frame readFrame(int reg) { return {0x12, static_cast<std::uint8_t>(reg), 0, 0}; }

TEST_F(ChipExchange, ReadQueriesRegistersZeroToTwelveInOrder)
{
    connect();
    const ChipImage held = distinctWords();
    hold(held);
    EXPECT_EQ(readChipImage(link_), held);
    Frames expected;
    Pacing pacing;
    for (int i = 0; i < kChipWordCount; ++i) {
        expected.push_back(readFrame(i));
        // Both waits come after the query's frame and before the next one: the expected counts run
        // 1, 1, 2, 2 up to 13, 13.
        pacing.insert(pacing.end(), {std::size_t(i + 1), std::size_t(i + 1)});
    }
    EXPECT_EQ(frames(), expected);
    EXPECT_EQ(delay_.framesAtUnits, pacing); // two units inside each query
}

class AnsweringFirst : public ChipExchange, public ::testing::WithParamInterface<int> {};

// A missing answer in mid-read is no error: all thirteen queries go out and the last word answered
// is repeated. With k = 2, word 0 is held[0], word 1 is held[1], and words 2 to 12 are held[1]
// again.
TEST_P(AnsweringFirst, LaterWordsRepeatTheLastWordAnswered)
{
    const int k = GetParam();
    connect({.answerFirst = k});
    const ChipImage held = distinctWords();
    hold(held);
    const ChipImage image = readChipImage(link_);
    EXPECT_EQ(frames().size(), 13u);
    for (int i = 0; i < kChipWordCount; ++i)
        EXPECT_EQ(image[i], held[static_cast<std::size_t>(std::min(i, k - 1))]) << "word " << i;
}

// At 12 only the last word is a repeat, and at 13 none is.
INSTANTIATE_TEST_SUITE_P(Chip, AnsweringFirst, ::testing::Values(1, 2, 7, 12, 13));

// With no earlier word to repeat, the first unanswered query ends the read by exception. Both of
// its waits have passed by then.
TEST_F(ChipExchange, SilentModuleEndsTheReadAfterItsFirstFrame)
{
    connect({.silent = true});
    try {
        readChipImage(link_);
        FAIL() << "a silent module gave an image";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.what(), kSilentReport);
    }
    EXPECT_EQ(frames(), (Frames{readFrame(0)}));
    EXPECT_EQ(delay_.framesAtUnits.size(), 2u);
}

// A reply shorter than four bytes is read with zeros where its bytes are missing.
struct ShortReply {
    int length;
    std::uint16_t word; // as read from a module holding 0xABCD
};

void PrintTo(const ShortReply& c, std::ostream* os) { *os << c.length << " bytes"; }

class ShortReplies : public ChipExchange, public ::testing::WithParamInterface<ShortReply> {};

// The register word travels in the third and fourth reply bytes. Three bytes of 0xABCD give
// 0xAB00, and two or fewer give 0x0000. The status keeps just the low byte, so it is 0xCD for a
// full reply and 0 for the shorter ones.
TEST_P(ShortReplies, FillMissingBytesWithZero)
{
    connect({.replyLength = GetParam().length});
    ChipImage held;
    held.fill(0xABCD);
    hold(held);
    const ChipImage image = readChipImage(link_);
    for (std::uint16_t word : image)
        EXPECT_EQ(word, GetParam().word);
    module_->setStatus(0xABCD);
    EXPECT_EQ(readChipStatus(link_), GetParam().word & 0xFF);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Chip, ShortReplies,
                         ::testing::Values(ShortReply{1, 0x0000}, ShortReply{2, 0x0000},
                                           ShortReply{3, 0xAB00}, ShortReply{4, 0xABCD}));
// clang-format on

TEST_F(ChipExchange, FloodAtTheFirstWordIsTheSilentReport)
{
    // Seven bytes are more than a reply's four; ConsoleQueryOutcomes shows the console queries
    // calling the same length an overflow.
    connect({.replyLength = 7});
    EXPECT_THROW(readChipImage(link_), ConversionError);
    EXPECT_EQ(frames(), (Frames{readFrame(0)}));
}

// The line fails partway: the read gives the silent module's report and no
// image, whatever words had arrived; nothing more is sent.
class PulledDuringRead : public ChipExchange, public ::testing::WithParamInterface<int> {};

// A failed line is treated more strictly than a missing answer: even with twelve words in, as in
// the case 12, the read throws instead of repeating the last one.
TEST_P(PulledDuringRead, GivesTheSilentReport)
{
    connectPulled(GetParam());
    hold(distinctWords());
    try {
        readChipImage(link_);
        FAIL() << "a failed line gave an image";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.what(), kSilentReport);
    }
    EXPECT_EQ(frames().size(), static_cast<std::size_t>(GetParam()));
    EXPECT_TRUE(link_.lineFailed());
}

INSTANTIATE_TEST_SUITE_P(Chip, PulledDuringRead, ::testing::Values(0, 1, 6, 12));

// One unit follows each frame, against two in each read query, so the counts run 1, 2, 3 up to 13.
// The word goes out high byte first: 0x2223 for register 1 becomes 0x13, 0x01, 0x22, 0x23.
TEST_F(ChipExchange, WriteSendsAllThirteenWordsWithAUnitAfterEach)
{
    connect();
    const ChipImage words = distinctWords();
    EXPECT_TRUE(writeChipImage(link_, words));
    Frames expected;
    Pacing pacing;
    for (int i = 0; i < kChipWordCount; ++i) {
        const auto w = words[static_cast<std::size_t>(i)];
        expected.push_back({0x13, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(w >> 8),
                            static_cast<std::uint8_t>(w & 0xFF)});
        pacing.push_back(std::size_t(i + 1));
        EXPECT_EQ(module_->reg(i), w);
    }
    EXPECT_EQ(frames(), expected);
    EXPECT_EQ(delay_.framesAtUnits, pacing);
}

TEST_F(ChipExchange, WriteStopsWhenTheLineFails)
{
    connectPulled(4);
    EXPECT_FALSE(writeChipImage(link_, distinctWords()));
    EXPECT_EQ(frames().size(), 4u);
    // The fifth write fails and is followed by no wait.
    EXPECT_EQ(delay_.framesAtUnits, (Pacing{1, 2, 3, 4}));
}

TEST_F(ChipExchange, StatusIsTheLowByteOfTheReplyWord)
{
    connect();
    // The high byte is set too, so taking the wrong byte would give 0x7F.
    module_->setStatus(0x7F80);
    EXPECT_EQ(readChipStatus(link_), 0x80);
    EXPECT_EQ(frames(), (Frames{{0x11, 0, 0, 0}}));
    EXPECT_EQ(delay_.framesAtUnits, (Pacing{1, 1}));
}

TEST_F(ChipExchange, StatusWithoutReplyOrLineIsTheSilentReport)
{
    connect({.silent = true});
    EXPECT_THROW(readChipStatus(link_), ConversionError);
    connectPulled(0);
    EXPECT_THROW(readChipStatus(link_), ConversionError);
}

TEST_F(ChipExchange, RestoresCarryTheGeneratorsDraws)
{
    connect();
    RestoreDraws draws;
    Frames expected;
    // The same draws object serves all eight calls, since each call takes the next number of its
    // sequence. The number goes out as the frame's second byte.
    for (std::uint8_t r : {0, 0, 8, 2, 2, 6, 3, 1}) {
        EXPECT_TRUE(restoreChip(link_, draws));
        expected.push_back({0x10, r, 0, 0});
    }
    EXPECT_EQ(frames(), expected);
    EXPECT_TRUE(delay_.framesAtUnits.empty());
}

// The first two draws are 0, like the console's fixed byte, so four frames look alike. The fifth
// settles it: 8 is the third draw, which shows that the two console restores took none.
TEST_F(ChipExchange, ConsoleRestoreDrawsNothing)
{
    connect();
    RestoreDraws draws;
    EXPECT_TRUE(consoleRestore(link_));
    EXPECT_TRUE(restoreChip(link_, draws));
    EXPECT_TRUE(consoleRestore(link_));
    EXPECT_TRUE(restoreChip(link_, draws));
    EXPECT_EQ(frames(), (Frames{{0x10, 0, 0, 0}, {0x10, 0, 0, 0}, {0x10, 0, 0, 0}, {0x10, 0, 0, 0}}));
    EXPECT_TRUE(restoreChip(link_, draws));
    EXPECT_EQ(frames().back(), (sim::Frame{0x10, 8, 0, 0}));
}

// The console's value text and the data bytes of its write and read frames.
struct ValueCase {
    const char* name;
    const char* text;
    bool valid;
    // Write and read split a value differently, which shows in some of the negative cases, so each
    // has its own pair of expected bytes.
    std::uint8_t writeHigh = 0, writeLow = 0;
    std::uint8_t readHigh = 0, readLow = 0;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class ConsoleValue : public ChipExchange, public ::testing::WithParamInterface<ValueCase> {};

// The value is taken as 32 bits with a sign. FFFFFE01 is -511: the write sends its lowest two
// bytes, FE 01, while the read's bytes fit a division towards zero, where -511 / 256 is -1, or FF,
// with 01 below. For FFFFFFFF, -1 / 256 is 0, so the read sends 00 FF.
TEST_P(ConsoleValue, GivesTheDataBytesOfWriteAndRead)
{
    const ValueCase& c = GetParam();
    connect();
    const auto value = tryConsoleValue(c.text);
    ASSERT_EQ(value.has_value(), c.valid);
    // A refused text must be refused in both forms: no value from tryConsoleValue and an exception
    // from consoleValue. There is then nothing to send.
    if (!c.valid) {
        try {
            consoleValue(c.text);
            FAIL() << "accepted";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.what(), "'$" + std::string(c.text) + "' is not a valid integer value");
        }
        return;
    }
    EXPECT_EQ(consoleValue(c.text), *value);
    EXPECT_TRUE(consoleWrite(link_, 3, *value));
    consoleRead(link_, 4, *value);
    EXPECT_EQ(frames(), (Frames{{0x13, 3, c.writeHigh, c.writeLow}, {0x12, 4, c.readHigh, c.readLow}}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Chip, ConsoleValue,
    ::testing::Values(ValueCase{"zeros", "0000", true, 0, 0, 0, 0},
                      ValueCase{"five_digits", "12345", true, 0x23, 0x45, 0x23, 0x45},
                      ValueCase{"lower_case", "c0e0", true, 0xC0, 0xE0, 0xC0, 0xE0},
                      ValueCase{"all_ones", "FFFFFFFF", true, 0xFF, 0xFF, 0x00, 0xFF},
                      ValueCase{"most_negative", "80000000", true, 0x00, 0x00, 0x00, 0x00},
                      ValueCase{"negative_low_bits", "FFFFFE01", true, 0xFE, 0x01, 0xFF, 0x01},
                      ValueCase{"largest_positive", "7FFFFFFF", true, 0xFF, 0xFF, 0xFF, 0xFF},
                      ValueCase{"empty", "", false},
                      ValueCase{"blank", " ", false},
                      ValueCase{"leading_blank", " 12", false},
                      ValueCase{"trailing_blank", "12 ", false},
                      ValueCase{"own_dollar", "$12", false},
                      ValueCase{"sign", "-1", false},
                      ValueCase{"nine_digits", "123456789", false},
                      ValueCase{"not_hex", "12G4", false}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(ChipExchange, ConsoleQueryOutcomes)
{
    connect();
    module_->setReg(3, 0xA620);
    module_->setStatus(0x0081);
    Collected got = consoleRead(link_, 3, 0);
    EXPECT_EQ(got.outcome, Outcome::Reply);
    EXPECT_EQ(got.text, "A620");
    got = consoleStatus(link_);
    EXPECT_EQ(got.outcome, Outcome::Reply);
    EXPECT_EQ(got.text, "0081");
    EXPECT_EQ(frames(), (Frames{readFrame(3), {0x11, 0, 0, 0}}));
    EXPECT_EQ(delay_.framesAtUnits, (Pacing{1, 2})); // one unit each

    // The options are changed on the connected module, so the next query meets them without a new
    // link.
    module_->options().silent = true;
    EXPECT_EQ(consoleRead(link_, 3, 0).outcome, Outcome::NothingWaiting);
    EXPECT_EQ(consoleStatus(link_).outcome, Outcome::NothingWaiting);

    module_->options() = {.replyLength = 7};
    EXPECT_EQ(consoleRead(link_, 3, 0).outcome, Outcome::Overflow);
    EXPECT_EQ(consoleStatus(link_).outcome, Outcome::Overflow);
    // The flood was thrown away: a healthy answer is read again next time.
    module_->options() = {};
    EXPECT_EQ(consoleStatus(link_).text, "0081");
}

// Each console exchange on a line that fails at its frame: nothing reaches the
// module, the queries find nothing waiting and the sends say so.
TEST_F(ChipExchange, ConsoleOnAFailedLine)
{
    // Each exchange gets a new device whose first write fails, so none of them depends on the
    // failure before it.
    connectPulled(0);
    EXPECT_FALSE(consoleWrite(link_, 1, 0x1234));
    EXPECT_TRUE(frames().empty());
    connectPulled(0);
    EXPECT_EQ(consoleRead(link_, 1, 0).outcome, Outcome::NothingWaiting);
    EXPECT_TRUE(link_.lineFailed());
    EXPECT_TRUE(frames().empty());
    connectPulled(0);
    EXPECT_EQ(consoleStatus(link_).outcome, Outcome::NothingWaiting);
    EXPECT_TRUE(link_.lineFailed());
    EXPECT_TRUE(frames().empty());
    connectPulled(0);
    EXPECT_FALSE(consoleRestore(link_));
    EXPECT_TRUE(frames().empty());
    RestoreDraws draws;
    connectPulled(0);
    EXPECT_FALSE(restoreChip(link_, draws));
    EXPECT_TRUE(frames().empty());
}

} // namespace
} // namespace qvlk
