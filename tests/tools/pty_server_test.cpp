/*
 * Drives a PtyServer from the other side of its pseudo-terminal. The tests start a server, open
 * the path it gives as a tool would, write four-byte frames and compare the raw answer bytes, so
 * data passes through the kernel's terminal layer both ways. What cannot be seen on the line, such
 * as stored words and the frames taken, is read through withModule() or the frame log. The server
 * works while the test runs, so state that changes on its side is polled up to a deadline, and an
 * answer that has been read often serves as proof that earlier frames were handled.
 */
#include "sim/pty_server.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace qvlk::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The tool's end of the line: the slave opened raw, as the serial backend does.
class ToolEnd {
public:
    // O_NOCTTY keeps the slave from becoming the test's controlling terminal. A failed open leaves
    // fd_ at -1, so callers check isOpen() before they use the object.
    explicit ToolEnd(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY))
    {
        if (fd_ < 0)
            return;
        // A terminal in its default mode gives bytes such as 0x03, 0x0D and 0x11 a meaning of
        // their own, holds input until a line ends and echoes it. Answers would arrive changed or
        // late, and their echo would reach the server as new frames.
        termios tio{};
        ::tcgetattr(fd_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd_, TCSANOW, &tio);
    }
    ~ToolEnd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // The object owns the descriptor. A copy would close the same number a second time, perhaps
    // after it had been given to another file.
    ToolEnd(const ToolEnd&) = delete;
    ToolEnd& operator=(const ToolEnd&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // True once the other end has gone (the master closed) within `timeout`.
    bool hungUp(milliseconds timeout)
    {
        // poll reports POLLHUP without being asked for it. Input still unread ends the wait at
        // once, and without a hang-up the result is then false well before the timeout, so read
        // the answers first.
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0 && (p.revents & POLLHUP) != 0;
    }

    void write(const Bytes& bytes)
    {
        // A fatal assertion returns from this helper only. The test body runs on after it, with
        // the failure recorded.
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads until `count` bytes came or `timeout` passed.
    Bytes read(std::size_t count, milliseconds timeout)
    {
        Bytes got;
        const auto deadline = Clock::now() + timeout;
        // An answer may come in pieces. The deadline is fixed before the loop, so the timeout
        // bounds the whole read and not each piece.
        while (got.size() < count) {
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0)
                break;
            std::uint8_t buf[64];
            // Never takes more than was asked for: with 4 of 6 bytes in hand it reads at most 2.
            // Surplus bytes stay in the line, where a following read(1, ...) finds them.
            const auto n = ::read(fd_, buf, std::min(sizeof buf, count - got.size()));
            if (n <= 0)
                break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

private:
    int fd_;
};

constexpr milliseconds kPatience{3000};

// Checks the condition before the clock, so it is tried at least once even with a zero timeout. A
// slow condition can overrun the deadline by one call.
bool waitUntil(const std::function<bool()>& done, milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        ::usleep(10000);
    }
    return true;
}
const Bytes kProbe{0x12, 0x01, 0x00, 0x00};
// An answer repeats the first two bytes of its frame, then carries a word with the high byte
// first, then CR LF. Here the word is 0x80D8.
const Bytes kProbeAnswer{0x12, 0x01, 0x80, 0xD8, 0x0D, 0x0A};

TEST(PtyServer, AnswersAQueryOnTheSlave)
{
    PtyServer server;
    const std::string path = server.start();
    EXPECT_FALSE(path.empty());
    EXPECT_EQ(server.path(), path);

    ToolEnd tool(path);
    ASSERT_TRUE(tool.isOpen());
    tool.write(kProbe);
    EXPECT_EQ(tool.read(6, kPatience), kProbeAnswer);
    // Nothing beyond the six bytes.
    EXPECT_TRUE(tool.read(1, milliseconds(100)).empty());
}

TEST(PtyServer, FrameLogSeesEveryFrameIncludingUnansweredOnes)
{
    PtyServer server;
    std::mutex m;
    std::vector<Frame> logged;
    // Set before start(), so the log is in place when the first frame arrives. The mutex is needed
    // because frames are logged while the test's own thread goes on.
    server.setFrameLog([&](const Frame& f) {
        std::lock_guard lock(m);
        logged.push_back(f);
    });
    ToolEnd tool(server.start());
    ASSERT_TRUE(tool.isOpen());

    // The first write stops one byte short of a frame and the second begins with the missing 0x34,
    // so the server has to cut frames by count and not by write. The 0x13 frame stores 0x1234 and
    // gets no answer; the six bytes belong to the 0x12 frame.
    tool.write({0x13, 0x03, 0x12});
    tool.write({0x34, 0x12, 0x03, 0x00, 0x00});
    EXPECT_EQ(tool.read(6, kPatience), (Bytes{0x12, 0x03, 0x12, 0x34, 0x0D, 0x0A}));

    std::lock_guard lock(m);
    EXPECT_EQ(logged, (std::vector<Frame>{{0x13, 0x03, 0x12, 0x34}, {0x12, 0x03, 0x00, 0x00}}));
}

TEST(PtyServer, ModuleStateIsSharedThroughWithModule)
{
    PtyServer server;
    ToolEnd tool(server.start());
    ASSERT_TRUE(tool.isOpen());

    server.withModule([](ModuleSim& m) { m.setStatus(0xBEEF); });
    tool.write({0x11, 0x00, 0x00, 0x00});
    EXPECT_EQ(tool.read(6, kPatience), (Bytes{0x11, 0x00, 0xBE, 0xEF, 0x0D, 0x0A}));

    tool.write({0x16, 0x00, 0x42, 0x01});
    tool.write({0x15, 0x05, 0x00, 0x00});
    // Only the length matters. The answer shows that the unanswered 0x16 frame before it has been
    // handled too, so the module can be inspected without a wait.
    ASSERT_EQ(tool.read(6, kPatience).size(), 6u);
    EXPECT_EQ(server.withModule([](ModuleSim& m) { return m.comFormat(); }), 0x4201);
    EXPECT_EQ(server.withModule([](ModuleSim& m) { return m.frames().size(); }), 3u);
}

TEST(PtyServer, DelayedAnswerComesAfterTheDelayAndNotBefore)
{
    constexpr milliseconds kDelay{400};
    PtyServer server(Options{.answerDelayMs = static_cast<int>(kDelay.count())});
    ToolEnd tool(server.start());
    ASSERT_TRUE(tool.isOpen());

    const auto sent = Clock::now();
    tool.write(kProbe);
    EXPECT_TRUE(tool.read(1, kDelay / 4).empty());
    EXPECT_EQ(tool.read(6, kPatience), kProbeAnswer);
    // The clock was read before the write, so a slow write can only lengthen the time measured. At
    // least 380 ms must have passed.
    EXPECT_GE(Clock::now() - sent, kDelay - milliseconds(20));
}

TEST(PtyServer, SilentModuleSendsNothing)
{
    PtyServer server(Options{.silent = true});
    ToolEnd tool(server.start());
    ASSERT_TRUE(tool.isOpen());
    tool.write(kProbe);
    EXPECT_TRUE(tool.read(1, milliseconds(200)).empty());
    // Tells a silent module from a lost frame: the probe did arrive.
    EXPECT_EQ(server.withModule([](ModuleSim& m) { return m.frames().size(); }), 1u);
}

TEST(PtyServer, ToolMayCloseAndReopenTheLine)
{
    PtyServer server;
    const std::string path = server.start();
    {
        ToolEnd first(path);
        ASSERT_TRUE(first.isOpen());
        first.write(kProbe);
        EXPECT_EQ(first.read(6, kPatience), kProbeAnswer);
    }
    ToolEnd second(path);
    ASSERT_TRUE(second.isOpen());
    // A different query from the first tool's, so a stale answer to the probe could not pass for
    // this one.
    second.write({0x12, 0x09, 0x00, 0x00});
    EXPECT_EQ(second.read(6, kPatience), (Bytes{0x12, 0x09, 0x98, 0x50, 0x0D, 0x0A}));
}

TEST(PtyServer, StopIsPromptDuringALongDelayAndRepeatable)
{
    PtyServer server(Options{.answerDelayMs = 30000});
    ToolEnd tool(server.start());
    ASSERT_TRUE(tool.isOpen());
    tool.write(kProbe);
    // Let the server take the frame and start waiting.
    for (int i = 0; i < 100 && server.withModule([](ModuleSim& m) { return m.frames().empty(); }); ++i)
        ::usleep(10000);

    const auto before = Clock::now();
    server.stop();
    server.stop();
    EXPECT_LT(Clock::now() - before, milliseconds(2000));
}

TEST(PtyServer, StopIsPromptWhileAFloodWaitsForTheLine)
{
    PtyServer server(Options{.replyLength = 4096});
    ToolEnd tool(server.start());
    ASSERT_TRUE(tool.isOpen());
    // Far more answer bytes than a pseudo-terminal holds, and the tool reads none.
    for (int i = 0; i < 64; ++i)
        tool.write(kProbe);

    // Blocked, not merely slow: answers wait and none go out for a while.
    std::size_t unsent = 0;
    // Two samples 100 ms apart must be equal and above zero. A changing count means the line still
    // drains, and zero means that nothing is waiting. The 64 probes ask for 64 x 4096 = 262144
    // bytes.
    const bool blocked = waitUntil(
        [&] {
            const std::size_t earlier = server.unsentBytes();
            ::usleep(100000);
            unsent = server.unsentBytes();
            return unsent > 0 && unsent == earlier;
        },
        kPatience);
    ASSERT_TRUE(blocked) << "the server never waited on a full line; " << unsent << " bytes unsent";

    const auto before = Clock::now();
    server.stop();
    EXPECT_LT(Clock::now() - before, milliseconds(2000));
}

TEST(PtyServer, DestroyedWithoutStopLetsTheLineGo)
{
    {
        PtyServer unstarted;
        EXPECT_TRUE(unstarted.path().empty());
    }
    auto server = std::make_unique<PtyServer>();
    ToolEnd tool(server->start());
    ASSERT_TRUE(tool.isOpen());
    tool.write(kProbe);
    ASSERT_EQ(tool.read(6, kPatience), kProbeAnswer);

    server.reset();
    EXPECT_TRUE(tool.hungUp(kPatience));
}

// ---------------------------------------------------------------- the adapter pulled out

TEST(PtyServer, UnplugAfterPullsTheLineOnceBeforeAnsweringAndALinkFollowsTheLine)
{
    char dir[] = "/tmp/qvlk-link-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/com1";
    // readlink adds no terminating zero, so the length comes from its result. A missing link reads
    // as an empty string, which the checks below take as "gone".
    const auto target = [&] {
        char buf[4096];
        const auto n = ::readlink(link.c_str(), buf, sizeof buf);
        return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
    };
    {
        PtyServer server(Options{.unplugAfter = 2});
        server.setLink(link);
        const std::string first = server.start();
        EXPECT_EQ(target(), first);

        ToolEnd tool(link);
        ASSERT_TRUE(tool.isOpen());
        tool.write(kProbe);
        EXPECT_EQ(tool.read(6, kPatience), kProbeAnswer);
        // The second frame, the one that unplugAfter = 2 names. Its word 0x0102 is read back after
        // the restart, which shows that the module took the frame before the line went.
        tool.write({0x13, 0x03, 0x01, 0x02});
        EXPECT_TRUE(tool.hungUp(kPatience));
        EXPECT_TRUE(waitUntil([&] { return !server.serving(); }, kPatience));
        EXPECT_EQ(target(), "");
        EXPECT_EQ(::write(tool.fd(), kProbe.data(), kProbe.size()), -1);
        EXPECT_EQ(errno, EIO);

        // Back in: a new line behind the same name; the module kept its words
        // and pulls out only once.
        server.start();
        EXPECT_TRUE(server.serving());
        EXPECT_EQ(target(), server.path());
        ToolEnd again(link);
        ASSERT_TRUE(again.isOpen());
        again.write({0x12, 0x03, 0x00, 0x00});
        EXPECT_EQ(again.read(6, kPatience), (Bytes{0x12, 0x03, 0x01, 0x02, 0x0D, 0x0A}));
        again.write(kProbe);
        EXPECT_EQ(again.read(6, kPatience), kProbeAnswer);

        server.stop();
        EXPECT_TRUE(again.hungUp(kPatience));
        EXPECT_EQ(target(), "");
        // Started again so that the link exists when the scope ends and the destructor, not
        // stop(), has to remove it.
        server.start();
    }
    EXPECT_EQ(target(), ""); // gone with the server
    ::rmdir(dir);
}

// ---------------------------------------------------------------- a tool that died

constexpr int kNoOrdinaryUser = 255;

// Opens the line as an ordinary user would: 0 when it opens, else the errno.
// Nothing when the test runs as root and cannot become someone else.
std::optional<int> openErrorAsOrdinaryUser(const std::string& path)
{
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        // Raw system calls: the child of a threaded process may use nothing more.
        constexpr long kNobody = 65534;
        // Root may open a terminal despite exclusive mode, so the check is worthless until root is
        // given up. Groups go first, because after the user id has changed there is no right left
        // to change them.
        if (::geteuid() == 0 &&
            (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, kNobody, kNobody, kNobody) != 0 ||
             ::syscall(SYS_setresuid, kNobody, kNobody, kNobody) != 0))
            ::_exit(kNoOrdinaryUser);
        ::_exit(::open(path.c_str(), O_RDWR | O_NOCTTY) >= 0 ? 0 : errno);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == kNoOrdinaryUser)
        return std::nullopt;
    return WEXITSTATUS(status);
}

TEST(PtyServer, ExclusiveModeOfAToolThatDiedIsGivenBack)
{
    PtyServer server;
    const std::string path = server.start();
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0); // so that an ordinary user may open it at all
    }

    // The tool as it is killed: the line in exclusive mode, never cleared.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exclusive mode belongs to the terminal and not to the descriptor, so it outlives this
        // process while the server holds the other end.
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        ::_exit(fd >= 0 && ::ioctl(fd, TIOCEXCL) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not set exclusive mode";

    // The server gives exclusive mode back on its own thread, so allow it a moment.
    std::optional<int> error;
    // An empty result also differs from EBUSY, so the wait ends at once when no ordinary user can
    // be tried.
    waitUntil([&] { return (error = openErrorAsOrdinaryUser(path)) != EBUSY; }, kPatience);
    if (error) {
        EXPECT_EQ(*error, 0) << "an ordinary user cannot open the line: " << std::strerror(*error);
    }

#ifdef TIOCGEXCL
    // Stays -1 if no probe ever opens the line and reads the mode, so the check below fails
    // instead of passing by accident.
    int exclusive = -1;
    waitUntil(
        [&] {
            ToolEnd probe(path);
            return probe.isOpen() && ::ioctl(probe.fd(), TIOCGEXCL, &exclusive) == 0 && exclusive == 0;
        },
        kPatience);
    EXPECT_EQ(exclusive, 0) << "exclusive mode is still in force";
#else
    if (!error) {
        GTEST_SKIP() << "running as root without another user to try, and no TIOCGEXCL to read the mode";
    }
    std::fputs("note: no TIOCGEXCL here; only the ordinary user's open was checked\n", stderr);
#endif

    // And the next tool is served as the first one was.
    ToolEnd next(path);
    ASSERT_TRUE(next.isOpen());
    next.write(kProbe);
    EXPECT_EQ(next.read(6, kPatience), kProbeAnswer);
}

} // namespace
} // namespace qvlk::sim
