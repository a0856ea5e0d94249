/*
 * Tests SerialLink from both ends: what it writes to a device, and how it turns waiting bytes into
 * a reply text or an outcome. The first part runs in memory on simulated devices and covers
 * replies, floods, closing, a failing queue and opening through a supplied opener. The second
 * part, left out on Windows, opens port 1 on real paths named by QVLK_COM1, including a
 * pseudo-terminal whose other end the test drives. Texts preset to "BEEF" show whether the reader
 * left the caller's string alone.
 */
#include "serial/link.h"

#include "platform/conversions.h"
#include "platform/port_name.h"
#include "sim/module_sim.h"
#include "sim/sim_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#ifndef _WIN32
#include "support/pty_pair.h"
#include "support/scoped_env.h"

#include <unistd.h>
#endif

namespace qvlk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------- in memory

class LinkWithModule : public ::testing::Test {
protected:
    LinkWithModule()
    {
        // The link becomes the owner; device_ only observes and dangles once the link closes the
        // port.
        auto device = std::make_unique<sim::SimDevice>(module_);
        device_ = device.get();
        link_.adopt(std::move(device));
    }

    // The simulator is silent so that the receive queue holds only what a test injects, even after
    // a frame was written. It still records the frames it receives.
    std::shared_ptr<sim::ModuleSim> module_ = std::make_shared<sim::ModuleSim>(sim::Options{.silent = true});
    sim::SimDevice* device_ = nullptr;
    CountingDelay delay_;
    SerialLink link_{delay_};
};

TEST_F(LinkWithModule, ReplyReaderWaitsTwoUnitsAndTakesTheReply)
{
    // The first two bytes are skipped and the next two become the text, so 5A 5A 12 34 reads as
    // "1234".
    const Bytes reply{0x5A, 0x5A, 0x12, 0x34};
    device_->inject(reply);
    std::string text = "BEEF";
    link_.replyReader(text);
    EXPECT_EQ(text, "1234");
    EXPECT_EQ(delay_.count(), 2);
    EXPECT_EQ(device_->bytesWaiting(), std::optional<std::size_t>(0));
}

TEST_F(LinkWithModule, ReplyReaderKeepsTheTextWhenNothingCame)
{
    std::string text = "BEEF";
    link_.replyReader(text);
    EXPECT_EQ(text, "BEEF");
    std::string fresh;
    link_.replyReader(fresh);
    EXPECT_EQ(fresh, "");
    // Two calls at two units each: the wait is spent even when nothing arrives.
    EXPECT_EQ(delay_.count(), 4);
}

TEST_F(LinkWithModule, FloodIsDiscardedAndTheTextKept)
{
    // Seven bytes is the shortest flood, as a block of six is still accepted as a reply.
    const Bytes flood(7, 0x42);
    device_->inject(flood);
    std::string text = "BEEF";
    link_.replyReader(text);
    EXPECT_EQ(text, "BEEF");
    EXPECT_EQ(device_->bytesWaiting(), std::optional<std::size_t>(0));

    // Far longer than a reply, to show that the whole queue is emptied and not just one reply's
    // worth.
    device_->inject(Bytes(40, 0x42));
    EXPECT_EQ(link_.collectReply().outcome, Outcome::Overflow);
    EXPECT_EQ(device_->bytesWaiting(), std::optional<std::size_t>(0));
}

TEST_F(LinkWithModule, WriteFrameReachesTheDeviceUntilThePortIsClosed)
{
    const Bytes frame{0x13, 0x03, 0x00, 0x00};
    link_.writeFrame(frame);
    EXPECT_EQ(device_->written(), frame);
    EXPECT_EQ(module_->frames().size(), 1u);

    // Closing destroys the device, so from here on the test may ask only the link and not device_.
    link_.closePort();
    EXPECT_FALSE(link_.isOpen());
    link_.writeFrame(frame); // the device is gone; this must not touch it
    EXPECT_EQ(link_.collectReply().outcome, Outcome::NothingWaiting);
    link_.closePort();
    EXPECT_FALSE(link_.isOpen());
}

// A device whose queue cannot be asked any more, and notes when it is closed.
class BlindDevice final : public SerialDevice {
public:
    // The flag belongs to the test because the device is destroyed inside the link; it must
    // outlive the device for the destructor to write to it.
    explicit BlindDevice(bool& closed) : closed_(closed) {}
    ~BlindDevice() override { closed_ = true; }
    bool write(std::span<const std::uint8_t>) override { return true; }
    // An empty optional means the queue could not be asked, which differs from zero, an empty
    // queue on a working line.
    std::optional<std::size_t> bytesWaiting() override { return std::nullopt; }
    std::optional<std::size_t> read(std::span<std::uint8_t>) override
    {
        ++reads;
        return 0;
    }
    bool discardInput() override { return true; }
    int reads = 0;

private:
    bool& closed_;
};

TEST(SerialLink, QueueThatCannotBeAskedIsAFailedLine)
{
    bool closed = false;
    auto device = std::make_unique<BlindDevice>(closed);
    // Usable only until replyReader below, which makes the link destroy the device; later checks
    // go through the closed flag.
    BlindDevice* blind = device.get();
    CountingDelay delay;
    SerialLink link(delay);
    link.adopt(std::move(device));
    link.beginAction();

    std::string text = "BEEF";
    EXPECT_EQ(blind->reads, 0);
    link.replyReader(text);
    EXPECT_EQ(text, "BEEF");
    // The failure is remembered apart from the open state and lasts until the next beginAction
    // clears it.
    EXPECT_TRUE(link.lineFailed());
    EXPECT_TRUE(closed);
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(link.collectReply().outcome, Outcome::NothingWaiting);

    link.beginAction();
    EXPECT_FALSE(link.lineFailed());
}

// A link that never had a port treats writing, collecting and closing as harmless calls, so
// callers need not check isOpen first.
TEST(SerialLink, WithoutPortNothingIsCollectedAndClosingIsHarmless)
{
    CountingDelay delay;
    SerialLink link(delay);
    EXPECT_FALSE(link.isOpen());
    const Bytes frame{0x12, 0x01, 0x00, 0x00};
    link.writeFrame(frame);
    EXPECT_EQ(link.collectReply().outcome, Outcome::NothingWaiting);
    std::string text;
    link.replyReader(text);
    EXPECT_EQ(text, "");
    link.closePort();
    EXPECT_FALSE(link.isOpen());
}

TEST(SerialLink, OpenPortAsksForTheDeviceOfThatPortAndKeepsItOnlyWhenOpened)
{
    std::vector<std::string> asked;
    OpenStatus answer = OpenStatus::CannotConfigure;
    // Captures by reference, so changing answer between the calls below changes what the next open
    // reports, while asked collects the device names.
    auto opener = [&](const std::string& name) {
        asked.push_back(name);
        OpenResult result;
        result.status = answer;
        // Even a device handed back with a failure must not be kept.
        result.device = std::make_unique<sim::SimDevice>(std::make_shared<sim::ModuleSim>());
        return result;
    };
    CountingDelay delay;
    SerialLink link(delay, opener);

    EXPECT_EQ(link.openPort(1), OpenStatus::CannotConfigure);
    EXPECT_FALSE(link.isOpen());
    answer = OpenStatus::CannotOpen;
    EXPECT_EQ(link.openPort(1), OpenStatus::CannotOpen);
    EXPECT_FALSE(link.isOpen());
    // The same link is used after two failed opens, which shows that a failure does not block a
    // later success.
    answer = OpenStatus::Opened;
    EXPECT_EQ(link.openPort(1), OpenStatus::Opened);
    EXPECT_TRUE(link.isOpen());

    ASSERT_EQ(asked.size(), 3u);
    for (const auto& name : asked)
        EXPECT_EQ(name, portDeviceName(1));
}

struct MessageCase {
    OpenStatus status;
    // Empty when there is nothing to tell the user, as for a port that opened.
    std::optional<std::string> message;
};

void PrintTo(const MessageCase& c, std::ostream* os)
{
    switch (c.status) {
    case OpenStatus::Opened: *os << "Opened"; break;
    case OpenStatus::CannotOpen: *os << "CannotOpen"; break;
    case OpenStatus::CannotConfigure: *os << "CannotConfigure"; break;
    }
}

class PortOpenMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(PortOpenMessage, NamesTheFailure) { EXPECT_EQ(portOpenMessage(GetParam().status), GetParam().message); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Statuses, PortOpenMessage,
    ::testing::Values(MessageCase{OpenStatus::Opened, std::nullopt},
                      MessageCase{OpenStatus::CannotOpen, "打开通讯端口错误!"},
                      MessageCase{OpenStatus::CannotConfigure, "通讯端口设置错误!"}));
// clang-format on

#ifndef _WIN32

// ---------------------------------------------------------------- real line

TEST(SerialLinkOpen, MissingDeviceCannotBeOpened)
{
    // Port 1 is looked up through this variable, so the test chooses which path the link tries to
    // open.
    test::ScopedEnv com1("QVLK_COM1", "/dev/qvlk-no-such-device");
    CountingDelay delay;
    SerialLink link(delay);
    EXPECT_EQ(link.openPort(1), OpenStatus::CannotOpen);
    EXPECT_FALSE(link.isOpen());
}

TEST(SerialLinkOpen, RegularFileCannotBeConfiguredAndLeavesThePortClosed)
{
    // A writable array is needed because mkstemp replaces the X characters in place with the name
    // it created.
    char path[] = "/tmp/qvlk-link-file-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    {
        test::ScopedEnv com1("QVLK_COM1", path);
        CountingDelay delay;
        SerialLink link(delay);
        // A regular file opens without trouble but has no terminal settings, so the failure comes
        // one step later than for a missing device.
        EXPECT_EQ(link.openPort(1), OpenStatus::CannotConfigure);
        EXPECT_FALSE(link.isOpen());
    }
    ::unlink(path);
}

// The link opened on the slave of a pseudo-terminal whose master the test holds.
class LinkOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty_.openMaster()) << pty_.failure();
        // Opened before the link takes the port exclusively; it shares its receive queue.
        ASSERT_TRUE(pty_.openSlave()) << pty_.failure();
        // Set only for the length of SetUp, since the name is needed just while the port is being
        // opened.
        test::ScopedEnv com1("QVLK_COM1", pty_.path());
        ASSERT_EQ(link_.openPort(1), OpenStatus::Opened);
    }

    void TearDown() override { link_.closePort(); }

    // Sends bytes as the module would and waits until the port has them all.
    void moduleSends(const Bytes& bytes)
    {
        ASSERT_TRUE(pty_.lineSends(bytes));
        const int count = static_cast<int>(bytes.size());
        // Bytes cross the pseudo-terminal asynchronously; without this wait a collect could find
        // only part of the block and give a different text.
        ASSERT_GE(pty_.waitSlaveQueued(count), count);
    }

    // Declared before the link so that it is destroyed after it.
    test::PtyPair pty_;
    CountingDelay delay_;
    SerialLink link_{delay_};
};

// Zero is ordinary data in a frame: it must neither end the write early nor be dropped. The quiet
// line afterwards shows that nothing was added.
TEST_F(LinkOnPty, FrameWithZeroBytesReachesTheLineAsFourBytes)
{
    const Bytes frame{0x10, 0x00, 0x00, 0x00};
    link_.writeFrame(frame);
    EXPECT_EQ(pty_.lineReceives(4), frame);
    EXPECT_TRUE(pty_.lineQuiet());
}

TEST_F(LinkOnPty, FloodIsDiscardedAndTheQueueLeftEmpty)
{
    // Eight bytes, two over the limit. If only six were removed, the last two would pass as a
    // short reply with the text "0000" in the second collect.
    moduleSends({0x01, 0x02, 0xAB, 0xCD, 0x0D, 0x0A, 0x55, 0x55});
    std::string text = "BEEF";
    link_.replyReader(text);
    EXPECT_EQ(text, "BEEF");
    EXPECT_EQ(link_.collectReply().outcome, Outcome::NothingWaiting);
}

TEST_F(LinkOnPty, NoByteLeavesTheTextAsItWas)
{
    std::string text = "BEEF";
    link_.replyReader(text);
    EXPECT_EQ(text, "BEEF");
}

TEST_F(LinkOnPty, AfterClosingNothingMoreReachesTheLine)
{
    link_.closePort();
    const Bytes frame{0x12, 0x01, 0x00, 0x00};
    link_.writeFrame(frame);
    EXPECT_TRUE(pty_.lineQuiet());
}

struct ReplyCase {
    Bytes bytes;
    std::string text;
};

void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << "reply";
    for (std::uint8_t b : c.bytes)
        *os << ' ' << hexText(b, 2);
    *os << " -> \"" << c.text << '"';
}

// LinkOnPty is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class LinkReplies : public LinkOnPty, public ::testing::WithParamInterface<ReplyCase> {};

// Missing third or fourth bytes count as zero and bytes after the fourth are ignored: 7F alone
// gives "0000", 7F 7F 3C gives "3C00", and 5A 5A 12 34 56 78 gives "1234".
TEST_P(LinkReplies, TextComesFromTheThirdAndFourthByte)
{
    // A full earlier reply first: a short reply must not show its leftovers.
    moduleSends({0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
    ASSERT_EQ(link_.collectReply().text, "EEEE");

    moduleSends(GetParam().bytes);
    const Collected got = link_.collectReply();
    EXPECT_EQ(got.outcome, Outcome::Reply);
    EXPECT_EQ(got.text, GetParam().text);
    // Collecting takes the whole block, so the extra bytes of a longer reply must not turn up as
    // another one.
    EXPECT_EQ(link_.collectReply().outcome, Outcome::NothingWaiting);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Blocks, LinkReplies,
    ::testing::Values(ReplyCase{{0x01, 0x02, 0xAB, 0xCD}, "ABCD"},
                      ReplyCase{{0x00, 0x00, 0x0A, 0x05}, "0A05"},
                      ReplyCase{{0x5A, 0x5A, 0x12, 0x34, 0x56, 0x78}, "1234"},
                      ReplyCase{{0x5A, 0x5A, 0x12, 0x34, 0x0D}, "1234"},
                      ReplyCase{{0x7F}, "0000"},
                      ReplyCase{{0x7F, 0x7F}, "0000"},
                      ReplyCase{{0x7F, 0x7F, 0x3C}, "3C00"}));
// clang-format on

#endif // _WIN32

} // namespace
} // namespace qvlk
