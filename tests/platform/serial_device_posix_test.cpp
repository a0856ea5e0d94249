// The termios backend against real pseudo-terminals: the test holds the master
// side as "the line" and a second descriptor of the slave to look at its settings.
#ifndef _WIN32

#include "platform/serial_device.h"
#include "support/pty_pair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <numeric>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace qvlk {
namespace {

class PtyLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty_.openMaster()) << pty_.failure();
        ASSERT_TRUE(pty_.openSlave()) << pty_.failure();
    }

    void makeRaw()
    {
        termios t{};
        ASSERT_EQ(::tcgetattr(pty_.slave(), &t), 0);
        ::cfmakeraw(&t);
        ASSERT_EQ(::tcsetattr(pty_.slave(), TCSANOW, &t), 0);
    }

    test::PtyPair pty_;
};

std::vector<std::uint8_t> allByteValues()
{
    std::vector<std::uint8_t> bytes(256);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

TEST_F(PtyLine, OpeningTurnsACookedTerminalIntoTheFixedRawLine)
{
    termios cooked{};
    ASSERT_EQ(::tcgetattr(pty_.slave(), &cooked), 0);
    cooked.c_iflag |= IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY;
    cooked.c_oflag |= OPOST;
    cooked.c_lflag |= ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN;
    cooked.c_cflag = (cooked.c_cflag & ~(CSIZE | CREAD | CLOCAL)) | CS7 | PARENB | CSTOPB | CRTSCTS;
    cooked.c_cc[VINTR] = 0x07;
    cooked.c_cc[VMIN] = 0;
    cooked.c_cc[VTIME] = 5;
    ASSERT_EQ(::cfsetispeed(&cooked, B2400), 0);
    ASSERT_EQ(::cfsetospeed(&cooked, B2400), 0);
    ASSERT_EQ(::tcsetattr(pty_.slave(), TCSANOW, &cooked), 0);

    // A Linux pty forces CS8, CREAD and no parity whatever is asked; the other
    // odd settings must really be in place, or the checks below prove nothing.
    termios before{};
    ASSERT_EQ(::tcgetattr(pty_.slave(), &before), 0);
    ASSERT_EQ(::cfgetospeed(&before), B2400);
    ASSERT_TRUE(before.c_cflag & CSTOPB);
    ASSERT_FALSE(before.c_cflag & CLOCAL);
    ASSERT_TRUE(before.c_lflag & ICANON);

    OpenResult opened = openSerialDevice(pty_.path());
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    ASSERT_NE(opened.device, nullptr);

    termios t{};
    ASSERT_EQ(::tcgetattr(pty_.slave(), &t), 0);
    EXPECT_EQ(::cfgetispeed(&t), B9600);
    EXPECT_EQ(::cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);

    const struct {
        tcflag_t flag;
        const char* name;
    } inputFlags[] = {{IGNBRK, "IGNBRK"}, {BRKINT, "BRKINT"}, {IGNPAR, "IGNPAR"}, {PARMRK, "PARMRK"},
                      {INPCK, "INPCK"},   {ISTRIP, "ISTRIP"}, {INLCR, "INLCR"},   {IGNCR, "IGNCR"},
                      {ICRNL, "ICRNL"},   {IXON, "IXON"},     {IXOFF, "IXOFF"},   {IXANY, "IXANY"}},
      localFlags[] = {{ICANON, "ICANON"}, {ECHO, "ECHO"}, {ECHOE, "ECHOE"},
                      {ECHONL, "ECHONL"}, {ISIG, "ISIG"}, {IEXTEN, "IEXTEN"}};
    for (const auto& f : inputFlags)
        EXPECT_FALSE(t.c_iflag & f.flag) << f.name;
    for (const auto& f : localFlags)
        EXPECT_FALSE(t.c_lflag & f.flag) << f.name;
    EXPECT_FALSE(t.c_oflag & OPOST);

    // The control characters and read timing stay as the port had them.
    EXPECT_EQ(t.c_cc[VINTR], 0x07);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 5);
    // A pty has no modem lines to read back; serial_modem_lines_test.cpp
    // checks what opening asks of DTR and RTS.
}

bool sameSettings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b) &&
           std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

TEST_F(PtyLine, ClosingGivesTheTerminalBackAsItWasFound)
{
    termios found{};
    ASSERT_EQ(::tcgetattr(pty_.slave(), &found), 0);
    found.c_lflag |= ICANON | ECHO | ISIG;
    found.c_iflag |= ICRNL | IXON;
    found.c_oflag |= OPOST;
    ASSERT_EQ(::cfsetispeed(&found, B38400), 0);
    ASSERT_EQ(::cfsetospeed(&found, B38400), 0);
    ASSERT_EQ(::tcsetattr(pty_.slave(), TCSANOW, &found), 0);
    ASSERT_EQ(::tcgetattr(pty_.slave(), &found), 0);

    OpenResult opened = openSerialDevice(pty_.path());
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    ASSERT_TRUE(opened.device->write(std::vector<std::uint8_t>{0x12, 0x01, 0x00, 0x00}));
    termios open{};
    ASSERT_EQ(::tcgetattr(pty_.slave(), &open), 0);
    ASSERT_FALSE(sameSettings(open, found)); // or the check below proves nothing
    opened.device.reset();

    termios after{};
    ASSERT_EQ(::tcgetattr(pty_.slave(), &after), 0);
    EXPECT_TRUE(sameSettings(after, found));
    // The frame went out whole before the settings changed back.
    EXPECT_EQ(pty_.lineReceives(4), (std::vector<std::uint8_t>{0x12, 0x01, 0x00, 0x00}));
}

TEST_F(PtyLine, EveryByteValueCrossesUnchangedBothWays)
{
    // Cooked start: ISIG, IXON, ICRNL, ICANON, ECHO and OPOST would each eat or
    // change some of the 256 values if opening left them on.
    termios cooked{};
    ASSERT_EQ(::tcgetattr(pty_.slave(), &cooked), 0);
    cooked.c_iflag |= ICRNL | IXON | ISTRIP;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    ASSERT_EQ(::tcsetattr(pty_.slave(), TCSANOW, &cooked), 0);

    OpenResult opened = openSerialDevice(pty_.path());
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    SerialDevice& device = *opened.device;
    const auto bytes = allByteValues();

    device.write(bytes);
    EXPECT_EQ(pty_.lineReceives(bytes.size()), bytes);
    EXPECT_TRUE(pty_.lineQuiet());

    ASSERT_TRUE(pty_.lineSends(bytes));
    ASSERT_EQ(pty_.waitSlaveQueued(256), 256);
    EXPECT_EQ(device.bytesWaiting(), std::optional<std::size_t>(256));
    std::vector<std::uint8_t> got(256);
    ASSERT_EQ(device.read(got), std::optional<std::size_t>(256));
    EXPECT_EQ(got, bytes);
    // Nothing was echoed back to the line.
    EXPECT_TRUE(pty_.lineQuiet());
}

TEST_F(PtyLine, FrameWithZeroBytesReachesTheLineWhole)
{
    OpenResult opened = openSerialDevice(pty_.path());
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    const std::vector<std::uint8_t> frame{0x10, 0x00, 0x00, 0x00};
    opened.device->write(frame);
    EXPECT_EQ(pty_.lineReceives(4), frame);
    EXPECT_TRUE(pty_.lineQuiet());
}

TEST_F(PtyLine, ReadTakesOnlyWhatIsWaitingAndNeverBlocks)
{
    OpenResult opened = openSerialDevice(pty_.path());
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    SerialDevice& device = *opened.device;
    std::array<std::uint8_t, 6> buffer{};

    EXPECT_EQ(device.bytesWaiting(), std::optional<std::size_t>(0));
    EXPECT_EQ(device.read(buffer), std::optional<std::size_t>(0));

    ASSERT_TRUE(pty_.lineSends({0xA1, 0xA2, 0xA3}));
    ASSERT_EQ(pty_.waitSlaveQueued(3), 3);
    EXPECT_EQ(device.read(buffer), std::optional<std::size_t>(3));
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 6>{0xA1, 0xA2, 0xA3, 0, 0, 0}));
    EXPECT_EQ(device.bytesWaiting(), std::optional<std::size_t>(0));
}

TEST_F(PtyLine, DiscardInputEmptiesTheReceiveQueue)
{
    OpenResult opened = openSerialDevice(pty_.path());
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    ASSERT_TRUE(pty_.lineSends({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(pty_.waitSlaveQueued(9), 9);
    opened.device->discardInput();
    EXPECT_EQ(opened.device->bytesWaiting(), std::optional<std::size_t>(0));
    EXPECT_EQ(pty_.slaveQueued(), 0);
}

TEST_F(PtyLine, OpeningKeepsBytesThatArrivedBefore)
{
    makeRaw();
    ASSERT_TRUE(pty_.lineSends({0x5A, 0x00, 0x12}));
    ASSERT_EQ(pty_.waitSlaveQueued(3), 3);
    OpenResult opened = openSerialDevice(pty_.path());
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    EXPECT_EQ(opened.device->bytesWaiting(), std::optional<std::size_t>(3));
}

TEST_F(PtyLine, DeviceLockedThroughAnotherDescriptorCannotBeOpened)
{
    ASSERT_EQ(::flock(pty_.slave(), LOCK_EX | LOCK_NB), 0);
    OpenResult opened = openSerialDevice(pty_.path());
    EXPECT_EQ(opened.status, OpenStatus::CannotOpen);
    EXPECT_EQ(opened.device, nullptr);
}

TEST_F(PtyLine, SecondOpenFailsUntilTheFirstDeviceIsClosed)
{
    OpenResult first = openSerialDevice(pty_.path());
    ASSERT_EQ(first.status, OpenStatus::Opened);
    EXPECT_EQ(openSerialDevice(pty_.path()).status, OpenStatus::CannotOpen);
    // A failed attempt must not have taken the holder's lock or exclusive mode away.
    EXPECT_NE(::flock(pty_.slave(), LOCK_EX | LOCK_NB), 0);

    first.device.reset();
    OpenResult again = openSerialDevice(pty_.path());
    EXPECT_EQ(again.status, OpenStatus::Opened);
}

TEST_F(PtyLine, DeviceHeldByAnotherProcessCannotBeOpened)
{
    int ready[2];
    int finish[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(finish), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OpenResult held = openSerialDevice(pty_.path());
        const char status = held.status == OpenStatus::Opened ? 'y' : 'n';
        [[maybe_unused]] auto w = ::write(ready[1], &status, 1);
        char done = 0;
        [[maybe_unused]] auto r = ::read(finish[0], &done, 1);
        held.device.reset(); // the other program closes the port as it ends
        ::_exit(0);
    }
    char status = 0;
    ASSERT_EQ(::read(ready[0], &status, 1), 1);
    EXPECT_EQ(status, 'y');
    EXPECT_EQ(openSerialDevice(pty_.path()).status, OpenStatus::CannotOpen);

    const char done = 0;
    ASSERT_EQ(::write(finish[1], &done, 1), 1);
    int exitStatus = 0;
    ::waitpid(child, &exitStatus, 0);
    for (int fd : {ready[0], ready[1], finish[0], finish[1]})
        ::close(fd);
    EXPECT_EQ(openSerialDevice(pty_.path()).status, OpenStatus::Opened);
}

// ---------------------------------------------------------------- a line in trouble

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Puts the line into a stall and takes it out again; runs the release from a
// watchdog as well, so that a write that blocks ends the test instead of hanging it.
struct Stall {
    const char* name;
    void (*begin)(test::PtyPair&);
    void (*end)(test::PtyPair&);
};

void PrintTo(const Stall& s, std::ostream* os) { *os << s.name; }

void suspendOutput(test::PtyPair& pty) { ::tcflow(pty.slave(), TCOOFF); }
void resumeOutput(test::PtyPair& pty) { ::tcflow(pty.slave(), TCOON); }

// The far end stops reading: everything the line holds towards it is used up.
void fillTheLine(test::PtyPair& pty)
{
    const int flags = ::fcntl(pty.slave(), F_GETFL);
    ::fcntl(pty.slave(), F_SETFL, flags | O_NONBLOCK);
    const std::vector<std::uint8_t> filler(1024, 0x55);
    // The pseudo-terminal moves bytes towards the far end on its own time, so
    // room can open up again after a refused write, and a large write can be
    // refused where a small one still fits: full is when not even one byte
    // has found room for a fifth of a second.
    pollfd room{pty.slave(), POLLOUT, 0};
    do {
        for (const std::size_t size : {filler.size(), std::size_t{1}})
            while (::write(pty.slave(), filler.data(), size) > 0) {
            }
    } while (::poll(&room, 1, 200) > 0);
    ::fcntl(pty.slave(), F_SETFL, flags);
}

// The far end reads again, without blocking, until the line has been quiet
// for a tenth of a second.
void readTheLine(test::PtyPair& pty)
{
    std::array<std::uint8_t, 4096> chunk{};
    const int flags = ::fcntl(pty.master(), F_GETFL);
    ::fcntl(pty.master(), F_SETFL, flags | O_NONBLOCK);
    pollfd fd{pty.master(), POLLIN, 0};
    while (::poll(&fd, 1, 100) > 0 && ::read(pty.master(), chunk.data(), chunk.size()) > 0) {
    }
    ::fcntl(pty.master(), F_SETFL, flags);
}

const Stall kStalls[] = {{"OutputSuspended", suspendOutput, resumeOutput},
                         {"FarEndStoppedReading", fillTheLine, readTheLine}};

class StalledLine : public PtyLine, public ::testing::WithParamInterface<Stall> {
protected:
    // Releases the stall after `after` unless the test did so first.
    void releaseLater(milliseconds after)
    {
        watchdog_ = std::thread([this, after] {
            std::unique_lock lock(m_);
            if (!cv_.wait_for(lock, after, [this] { return released_; }))
                GetParam().end(pty_);
        });
    }
    void TearDown() override
    {
        {
            std::lock_guard lock(m_);
            released_ = true;
        }
        cv_.notify_all();
        if (watchdog_.joinable())
            watchdog_.join();
    }

    std::thread watchdog_;
    std::mutex m_;
    std::condition_variable cv_;
    bool released_ = false;
};

TEST_P(StalledLine, FrameIsGivenUpWithinTheWriteLimit)
{
    OpenResult opened = openSerialDevice(pty_.path());
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    GetParam().begin(pty_);
    releaseLater(std::chrono::seconds(3));

    // A full pseudo-terminal may still find room for a few small frames in a
    // buffer it had begun; the first frame it refuses is the one to look at.
    const std::vector<std::uint8_t> frame{0x12, 0x01, 0x00, 0x00};
    bool taken = true;
    Clock::duration waited{};
    for (int i = 0; i < 1000 && taken; ++i) {
        const auto start = Clock::now();
        taken = opened.device->write(frame);
        waited = Clock::now() - start;
        ASSERT_LT(waited, writeLimit(frame.size()) + milliseconds(200))
            << "frame " << i << " waited " << std::chrono::duration_cast<milliseconds>(waited).count() << " ms";
    }
    EXPECT_FALSE(taken);
    EXPECT_GE(waited, writeLimit(frame.size()) - milliseconds(5));
}

TEST_P(StalledLine, LineDrainingInTimeTakesTheFrame)
{
    OpenResult opened = openSerialDevice(pty_.path());
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    GetParam().begin(pty_);
    releaseLater(milliseconds(30));

    const std::vector<std::uint8_t> frame{0x13, 0x03, 0xA6, 0x20};
    const auto start = Clock::now();
    EXPECT_TRUE(opened.device->write(frame));
    EXPECT_LT(Clock::now() - start, writeLimit(frame.size()));
}

INSTANTIATE_TEST_SUITE_P(Stalls, StalledLine, ::testing::ValuesIn(kStalls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PtyLine, EveryOperationFailsOnceTheLineHungUp)
{
    OpenResult opened = openSerialDevice(pty_.path());
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    ASSERT_TRUE(pty_.lineSends({0x12, 0x01, 0x80}));
    ASSERT_EQ(pty_.waitSlaveQueued(3), 3);
    // The other end of the line goes away, as a pulled USB adapter does. The
    // descriptor number is kept (on /dev/null) for the pair to close later.
    const int nothing = ::open("/dev/null", O_RDWR);
    ASSERT_GE(nothing, 0);
    ASSERT_EQ(::dup2(nothing, pty_.master()), pty_.master());
    ::close(nothing);

    SerialDevice& device = *opened.device;
    std::array<std::uint8_t, 6> buffer{};
    const std::vector<std::uint8_t> frame{0x12, 0x01, 0x00, 0x00};
    const auto start = Clock::now();
    EXPECT_FALSE(device.write(frame));
    EXPECT_LT(Clock::now() - start, milliseconds(50)) << "a line that is gone is no line to wait for";
    EXPECT_EQ(device.bytesWaiting(), std::nullopt);
    EXPECT_EQ(device.read(buffer), std::nullopt);
    EXPECT_FALSE(device.discardInput());
}

TEST(SerialDeviceOpen, MissingDeviceCannotBeOpened)
{
    OpenResult opened = openSerialDevice("/dev/qvlk-no-such-device");
    EXPECT_EQ(opened.status, OpenStatus::CannotOpen);
    EXPECT_EQ(opened.device, nullptr);
}

TEST(SerialDeviceOpen, RegularFileCannotBeConfiguredAndIsLeftUnlocked)
{
    char path[] = "/tmp/qvlk-not-a-tty-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);

    OpenResult opened = openSerialDevice(path);
    EXPECT_EQ(opened.status, OpenStatus::CannotConfigure);
    EXPECT_EQ(opened.device, nullptr);
    // The device was closed again, so its lock is gone.
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    ::close(fd);
    ::unlink(path);
}

} // namespace
} // namespace qvlk

#endif // _WIN32
