// The native side of the Windows line tests: for each test of
// com1_line_test.cpp it puts a far end behind COM1 (the simulator or a
// scripted pseudo-terminal), runs that one test under Wine, and checks what
// the line saw. run_under_wine.sh sets the environment this needs.

#include "frequency_table.h"
#include "sim/pty_server.h"
#include "support/pty_pair.h"
#include "wine_run.h"

#include <gtest/gtest.h>

#include <future>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace qvlk {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Frames = std::vector<sim::Frame>;

using test::env;
using test::runUnderWine;
using test::WineRun;

class WineLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (env("QVLK_WINE").empty() || env("QVLK_COM1_LINK").empty())
            GTEST_SKIP() << "run by tests/windows/run_under_wine.sh";
    }

    static void pointCom1At(const std::string& path) { ASSERT_TRUE(test::pointCom1At(path)) << path; }

    // Runs one test of com1_line_test.cpp; it must run, not skip, and pass.
    // An expected reply text is handed to it in QVLK_EXPECT_REPLY.
    static void runWindowsTest(const std::string& name, const std::string& expectedReply = {})
    {
        if (expectedReply.empty())
            ::unsetenv("QVLK_EXPECT_REPLY");
        else
            ::setenv("QVLK_EXPECT_REPLY", expectedReply.c_str(), 1);
        const WineRun run = runUnderWine({env("QVLK_WINDOWS_TESTS"), "--gtest_filter=Com1." + name});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("SKIPPED"), std::string::npos) << run.output;
    }
};

// The simulator behind COM1, noting every frame it receives.
class WineSim : public WineLine {
protected:
    void serve(sim::Options options = {})
    {
        server_ = std::make_unique<sim::PtyServer>(options);
        server_->setFrameLog([this](const sim::Frame& frame) {
            std::lock_guard lock(mutex_);
            frames_.push_back(frame);
        });
        pointCom1At(server_->start());
    }

    Frames frames()
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }

    std::unique_ptr<sim::PtyServer> server_;
    std::mutex mutex_;
    Frames frames_;
};

const sim::Frame kProbe{0x12, 0x01, 0x00, 0x00};

TEST_F(WineLine, OpeningTurnsACookedTerminalIntoTheFixedRawLine)
{
    test::PtyPair pty;
    ASSERT_TRUE(pty.openMaster()) << pty.failure();
    ASSERT_TRUE(pty.openSlave()) << pty.failure();
    termios cooked{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &cooked), 0);
    ::cfsetispeed(&cooked, B1200);
    ::cfsetospeed(&cooked, B1200);
    cooked.c_cflag = (cooked.c_cflag & ~CSIZE) | CS7 | PARENB | PARODD | CSTOPB | CRTSCTS;
    cooked.c_iflag |= ICRNL | INLCR | IXON | IXOFF | ISTRIP | PARMRK;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &cooked), 0);
    ASSERT_EQ(::tcgetattr(pty.slave(), &cooked), 0);
    pointCom1At(pty.path());

    auto windows = std::async(std::launch::async, [] { runWindowsTest("OpensAndSendsAFrameWithZeroBytesWhole"); });

    // The frame arrives whole, zero bytes included, nothing translated.
    Bytes got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (got.size() < 4 && std::chrono::steady_clock::now() < end) {
        const Bytes more = pty.lineReceives(4 - got.size());
        got.insert(got.end(), more.begin(), more.end());
    }
    EXPECT_EQ(got, (Bytes{0x10, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(pty.lineQuiet());
    termios t{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &t), 0);
    EXPECT_EQ(::cfgetispeed(&t), B9600);
    EXPECT_EQ(::cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u) << std::hex << t.c_cflag;
    EXPECT_NE(t.c_cflag & CREAD, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | PARMRK), 0u) << std::hex << t.c_iflag;
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << std::hex << t.c_lflag;

    // The answer lets the program close the port, which goes back as it was
    // found, as far as a port's state says: speed, frame, flow control. The
    // rest (echo, line editing) has no place in it, and Wine's own open made
    // the terminal raw before the program saw the port.
    EXPECT_TRUE(pty.lineSends({0x55}));
    windows.get();
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
    EXPECT_EQ(::cfgetispeed(&after), ::cfgetispeed(&cooked));
    EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&cooked));
    const tcflag_t frame = CSIZE | CSTOPB | CRTSCTS, flow = IXON | IXOFF;
    EXPECT_EQ(after.c_cflag & frame, cooked.c_cflag & frame) << std::hex << after.c_cflag;
    EXPECT_EQ(after.c_iflag & flow, cooked.c_iflag & flow) << std::hex << after.c_iflag;
}

TEST_F(WineSim, WriteReadAndDefaultReachTheLineByteForByte)
{
    serve();
    runWindowsTest("WriteReadAndDefaultByteForByte");
    const Frames read = {
        kProbe, {0x12, 0x03, 0x00, 0x00}, {0x12, 0x09, 0x00, 0x00}, {0x12, 0x05, 0x00, 0x00}, {0x15, 0x05, 0x00, 0x00}};
    Frames expected = {kProbe,
                       {0x13, 0x01, 0x80, 0xF3},
                       {0x13, 0x03, 0x06, 0x20},
                       {0x13, 0x09, 0x98, 0xA2},
                       {0x13, 0x05, 0x94, 0x40},
                       {0x16, 0x00, 0x21, 0x00}};
    expected.insert(expected.end(), read.begin(), read.end());
    expected.insert(expected.end(), {kProbe, {0x10, 0x00, 0x00, 0x00}});
    expected.insert(expected.end(), read.begin(), read.end());
    EXPECT_EQ(frames(), expected);
}

struct ReplyCase {
    const char* name;
    const char* test;
    sim::Options options;
    const char* reply;  // the reply text the Windows test is to get, if any
    std::size_t probes; // how many probes the Windows test sends
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class WineReplies : public WineSim, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(WineReplies, ComeThroughTheLink)
{
    serve(GetParam().options);
    runWindowsTest(GetParam().test, GetParam().reply);
    EXPECT_EQ(frames(), Frames(GetParam().probes, kProbe));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, WineReplies,
    ::testing::Values(ReplyCase{"SixBytes", "ProbeReply", {.replyLength = 6}, "80D8", 1},
                      ReplyCase{"ThreeBytes", "ProbeReply", {.replyLength = 3}, "8000", 1},
                      ReplyCase{"OneByte", "ProbeReply", {.replyLength = 1}, "0000", 1},
                      ReplyCase{"Overflow", "OverflowLeavesTheQueueEmpty", {.replyLength = 8}, "", 1},
                      ReplyCase{"NothingWaiting", "NothingWaiting", {.silent = true}, "", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WineLine, PortThatDoesNotExistCannotBeOpened) { runWindowsTest("PortThatDoesNotExistCannotBeOpened"); }

// Held the way the POSIX backend holds a port: locked and in exclusive mode.
// Wine opens the device without CAP_SYS_ADMIN (run_under_wine.sh), so the
// exclusive mode keeps it out as it keeps out any other program.
TEST_F(WineSim, PortHeldByAnotherProgramCannotBeOpened)
{
    serve();
    const int holder = ::open(server_->path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::ioctl(holder, TIOCEXCL), 0);
    runWindowsTest("PortHeldByAnotherProgramCannotBeOpened");
    ::ioctl(holder, TIOCNXCL);
    ::close(holder);
    EXPECT_TRUE(frames().empty());
}

TEST_F(WineSim, PortAboveNineOpensByItsOpenName)
{
    serve();
    runWindowsTest("PortAboveNineOpensByItsOpenName");
    EXPECT_EQ(frames(), Frames{kProbe});
}

TEST_F(WineLine, SystemPortsListTheMappedPorts) { runWindowsTest("SystemPortsListTheMappedPorts"); }

TEST_F(WineLine, StalledLineFailsTheWriteWithinItsBound)
{
    test::PtyPair pty; // nobody reads the master
    ASSERT_TRUE(pty.openMaster()) << pty.failure();
    pointCom1At(pty.path());
    runWindowsTest("StalledLineFailsTheWriteWithinItsBound");
}

TEST_F(WineSim, LineGoneDuringAReadFailsIt)
{
    serve();
    // Stops the simulator, which closes the pseudo-terminal, once the Read's
    // second query has arrived.
    std::thread farEnd([this] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (frames().size() < 2 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server_->stop();
    });
    runWindowsTest("LineGoneDuringAReadFailsIt");
    farEnd.join();
    EXPECT_EQ(frames(), (Frames{kProbe, {0x12, 0x03, 0x00, 0x00}}));
}

// Frequency to frequency word in the Windows build equals this build's.
TEST_F(WineLine, FrequencyWordsEqualTheLinuxBuilds)
{
    const WineRun run = runUnderWine({env("QVLK_FREQUENCY_TABLE")});
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    std::printf("Windows build: %s\n", line.c_str());
    EXPECT_NE(line.find("LDBL_MANT_DIG 64"), std::string::npos) << line;
    const std::vector<std::string> native = test::frequencyTable();
    std::size_t count = 0;
    for (; std::getline(lines, line); ++count) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ASSERT_LT(count, native.size());
        ASSERT_EQ(line, native[count]) << "line " << count;
    }
    EXPECT_EQ(count, native.size());
}

} // namespace
} // namespace qvlk
