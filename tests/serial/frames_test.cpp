/*
 * Checks the four-byte frames and the ways of exchanging them with the module: plain sending, the
 * query that fills a caller's text, and the console query that reports an outcome. The Patterns
 * fixture joins a SerialLink to a simulated device and a counting delay, so tests see the bytes
 * written, the reply taken and the units waited without real time passing. Changing the module's
 * options between queries switches it to silence or overlong replies. The closing tests cover
 * reading a reply word and the fixed series of restore draws.
 */
#include "serial/frames.h"

#include "platform/conversions.h"
#include "sim/module_sim.h"
#include "sim/sim_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace qvlk {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const Frame& f) { return Bytes(f.begin(), f.end()); }

struct FrameCase {
    std::uint8_t op;
    // The register number in register operations; the communication format rows carry 5 for
    // reading and 0 for writing.
    std::uint8_t second;
    std::uint16_t data;
    Frame expected;
};

// Goes through hexText because a uint8_t put straight into the stream would print as a character.
void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << "op " << hexText(c.op, 2) << ' ' << hexText(c.second, 2) << " data " << hexText(c.data, 4);
}

class BuildFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(BuildFrame, PutsTheDataWordHighByteFirst)
{
    const auto& c = GetParam();
    EXPECT_EQ(buildFrame(c.op, c.second, c.data), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Frames, BuildFrame,
    ::testing::Values(FrameCase{op::WRITE_REG, 3, 0x0000, {0x13, 0x03, 0x00, 0x00}},
                      FrameCase{op::WRITE_COM_FORMAT, 0, 0x5300, {0x16, 0x00, 0x53, 0x00}},
                      FrameCase{op::WRITE_REG, 12, 0x80D8, {0x13, 0x0C, 0x80, 0xD8}},
                      FrameCase{op::READ_COM_FORMAT, 5, 0x0000, {0x15, 0x05, 0x00, 0x00}},
                      FrameCase{op::READ_REG, 1, 0x00FF, {0x12, 0x01, 0x00, 0xFF}}));
// clang-format on

class Patterns : public ::testing::Test {
protected:
    Patterns()
    {
        auto device = std::make_unique<sim::SimDevice>(module_);
        // The plain pointer is taken before the move, which leaves the unique_ptr empty. The link
        // owns the device from then on, so device_ is good only while the link keeps it.
        device_ = device.get();
        link_.adopt(std::move(device));
    }

    std::shared_ptr<sim::ModuleSim> module_ = std::make_shared<sim::ModuleSim>();
    sim::SimDevice* device_ = nullptr;
    // Must stay declared before link_, which is built with it; members are also destroyed in
    // reverse, so the link goes first.
    CountingDelay delay_;
    SerialLink link_{delay_};
};

TEST_F(Patterns, SendWritesTheFrameAndWaitsTheUnitsAsked)
{
    const Frame frame = buildFrame(op::WRITE_REG, 3, 0x1234);
    send(link_, frame);
    EXPECT_EQ(delay_.count(), 0);
    send(link_, frame, 3);
    // The count adds up over the test: nothing from the first send, three from this one.
    EXPECT_EQ(delay_.count(), 3);

    Bytes twice = bytesOf(frame);
    twice.insert(twice.end(), frame.begin(), frame.end());
    EXPECT_EQ(device_->written(), twice);
    EXPECT_EQ(module_->reg(3), 0x1234);
}

TEST_F(Patterns, QueryTakesTheReplyAfterTwoUnits)
{
    std::string reply;
    query(link_, buildFrame(op::READ_REG, 3, 0), reply);
    EXPECT_EQ(reply, "A620");
    EXPECT_EQ(delay_.count(), 2);
    EXPECT_EQ(device_->written(), (Bytes{0x12, 0x03, 0x00, 0x00}));
}

TEST_F(Patterns, QueryWithoutAnswerKeepsTheCallersText)
{
    module_->options().silent = true;
    // Filled beforehand so that clearing the text would show as well as overwriting it.
    std::string reply = "BEEF";
    query(link_, buildFrame(op::READ_REG, 3, 0), reply);
    EXPECT_EQ(reply, "BEEF");
}

TEST_F(Patterns, ConsoleQueryWaitsOneUnitAndGivesTheOutcome)
{
    const Collected status = consoleQuery(link_, buildFrame(op::READ_STATUS, 0, 0));
    EXPECT_EQ(status.outcome, Outcome::Reply);
    EXPECT_EQ(status.text, "0000");
    EXPECT_EQ(delay_.count(), 1);

    module_->options().replyLength = 8;
    EXPECT_EQ(consoleQuery(link_, buildFrame(op::READ_REG, 1, 0)).outcome, Outcome::Overflow);
    module_->options().silent = true;
    EXPECT_EQ(consoleQuery(link_, buildFrame(op::READ_REG, 1, 0)).outcome, Outcome::NothingWaiting);
    // One unit for each of the three queries, whatever its outcome.
    EXPECT_EQ(delay_.count(), 3);
}

TEST_F(Patterns, QueriesTakeNothingThatCameBeforeTheirFrame)
{
    // Late replies, and a late flood, waiting before the frame goes out.
    const Bytes late{0x12, 0x09, 0xBE, 0xEF, 0x0D, 0x0A};
    // Shaped like a genuine reply, so a query that failed to empty the queue first would give
    // "BEEF" here.
    device_->inject(late);
    std::string reply;
    query(link_, buildFrame(op::READ_REG, 3, 0), reply);
    EXPECT_EQ(reply, "A620");

    module_->options().silent = true;
    device_->inject(late);
    // Needed because an unanswered query leaves the text alone: the "A620" from above would still
    // be there.
    reply.clear();
    query(link_, buildFrame(op::READ_REG, 3, 0), reply);
    EXPECT_EQ(reply, "");

    device_->inject(late);
    EXPECT_EQ(consoleQuery(link_, buildFrame(op::READ_STATUS, 0, 0)).outcome, Outcome::NothingWaiting);
    device_->inject(Bytes(9, 0x42));
    EXPECT_EQ(consoleQuery(link_, buildFrame(op::READ_STATUS, 0, 0)).outcome, Outcome::NothingWaiting);
}

TEST(MainReplyWord, ReadsHexadecimalWithAnEmptyTextAsZero)
{
    EXPECT_EQ(mainReplyWord(""), 0);
    EXPECT_EQ(mainReplyWord("1234"), 0x1234);
    EXPECT_EQ(mainReplyWord("0A05"), 0x0A05);
    // The word is unsigned: a signed 16-bit result would be -1 and fail here.
    EXPECT_EQ(mainReplyWord("FFFF"), 0xFFFF);
}

// A new object must give the same numbers each time, so a change to the starting state or to the
// step shows up here.
TEST(RestoreDraws, FreshSeriesStartsWithTheKnownDraws)
{
    RestoreDraws draws;
    std::vector<int> got;
    got.reserve(8);
    for (int i = 0; i < 8; ++i)
        got.push_back(draws.next());
    EXPECT_EQ(got, (std::vector<int>{0, 0, 8, 2, 2, 6, 3, 1}));
}

TEST(RestoreDraws, StaysWithinZeroToNineAndUsesAllOfThem)
{
    RestoreDraws draws;
    std::vector<int> seen(10, 0);
    for (int i = 0; i < 10000; ++i) {
        const int d = draws.next();
        // ASSERT and not EXPECT, since d is used as an index next: seen has ten slots, and a 10
        // would write past its end.
        ASSERT_LE(d, 9);
        ++seen[static_cast<std::size_t>(d)];
    }
    for (int count : seen)
        EXPECT_GT(count, 0);
}

} // namespace
} // namespace qvlk
