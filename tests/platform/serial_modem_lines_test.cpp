// A pseudo-terminal has no modem lines, so DTR and RTS cannot be read back
// from one. Instead this test watches the requests opening makes: the test
// program's own ioctl stands in front of the C library's and passes every
// request on unchanged.

#include "platform/line_at_close.h"
#include "platform/serial_device.h"
#include "support/pty_pair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Request {
    int fd;
    unsigned long code;
    int bits; // the modem-line bits of TIOCMBIS and TIOCMBIC, else 0
};

bool watching = false;
std::vector<Request> seen;
// The modem lines TIOCMGET reports while set: a pty has none to report.
std::optional<int> fakeLines;

} // namespace

extern "C" int ioctl(int fd, unsigned long code, ...) noexcept
{
    va_list args;
    va_start(args, code);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (code == TIOCMGET && fakeLines && arg) {
        *static_cast<int*>(arg) = *fakeLines;
        return 0;
    }
    if (watching) {
        const bool lines = code == TIOCMBIC || code == TIOCMBIS || code == TIOCMSET;
        seen.push_back({fd, code, lines && arg ? *static_cast<const int*>(arg) : 0});
    }
    using Ioctl = int (*)(int, unsigned long, ...);
    static const auto next = reinterpret_cast<Ioctl>(::dlsym(RTLD_NEXT, "ioctl"));
    return next(fd, code, arg);
}

namespace qvlk {
namespace {

// Opens a fresh pseudo-terminal with the device and returns the requests made.
std::vector<Request> requestsOfOpening()
{
    test::PtyPair pty;
    EXPECT_TRUE(pty.openMaster()) << pty.failure();
    seen.clear();
    watching = true;
    const OpenResult opened = openSerialDevice(pty.path());
    watching = false;
    EXPECT_EQ(opened.status, OpenStatus::Opened);
    return seen;
}

bool asked(const std::vector<Request>& requests, unsigned long code, int bits = 0)
{
    for (const Request& r : requests)
        if (r.code == code && (r.bits & bits) == bits)
            return true;
    return false;
}

TEST(ModemLines, OpeningDropsDtrAndRtsAndNeverRaisesThem)
{
    const auto requests = requestsOfOpening();
    EXPECT_TRUE(asked(requests, TIOCMBIC, TIOCM_DTR | TIOCM_RTS));
    EXPECT_FALSE(asked(requests, TIOCMBIS));
    EXPECT_FALSE(asked(requests, TIOCMSET));
}

class ClosingFinds : public ::testing::TestWithParam<int> {};

// Opening itself raises DTR and RTS on Linux, so what TIOCMGET finds says
// nothing of what the port held before: closing raises neither line, whatever
// it found, and leaves both dropped.
TEST_P(ClosingFinds, NeverRaisesDtrOrRts)
{
    test::PtyPair pty;
    ASSERT_TRUE(pty.openMaster()) << pty.failure();
    fakeLines = GetParam();
    OpenResult opened = openSerialDevice(pty.path());
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    seen.clear();
    watching = true;
    opened.device.reset();
    watching = false;
    fakeLines.reset();
    EXPECT_FALSE(asked(seen, TIOCMBIS));
    EXPECT_FALSE(asked(seen, TIOCMSET));
    EXPECT_TRUE(asked(seen, TIOCMBIC, TIOCM_DTR | TIOCM_RTS));
}

INSTANTIATE_TEST_SUITE_P(Found, ClosingFinds,
                         ::testing::Values(TIOCM_DTR | TIOCM_RTS | TIOCM_CTS, TIOCM_DTR, TIOCM_RTS, 0));

struct DropCase {
    std::optional<int> found;
    int dropped;
};

class DroppedAtClose : public ::testing::TestWithParam<DropCase> {};

TEST_P(DroppedAtClose, AreBothLinesWhateverWasFound)
{
    EXPECT_EQ(modemLinesDroppedAtClose(GetParam().found), GetParam().dropped);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Found, DroppedAtClose, ::testing::Values(
    DropCase{TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR, TIOCM_DTR | TIOCM_RTS},
    DropCase{TIOCM_DTR,                                     TIOCM_DTR | TIOCM_RTS},
    DropCase{TIOCM_RTS | TIOCM_CAR,                         TIOCM_DTR | TIOCM_RTS},
    DropCase{0,                                             TIOCM_DTR | TIOCM_RTS},
    DropCase{std::nullopt,                                  0}));
// clang-format on

// The lines of a real UART, read back through a descriptor of the test's own
// that keeps the port open, so that the device's close is not the last one
// (which would let the driver drop the lines for HUPCL) and leaves them as the
// device set them. QVLK_TEST_UART names the device, /dev/ttyS0 by default.
TEST(ModemLinesOfAUart, StayInactiveWhileOpenAndAfterTheClose)
{
    const char* given = std::getenv("QVLK_TEST_UART");
    const std::string path = given ? given : "/dev/ttyS0";
    // Test runs beside this one (other build trees) take the same UART in turn.
    const int turn = ::open("/tmp/qvlk-uart-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (turn >= 0)
        ::flock(turn, LOCK_EX);
    const int own = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int lines = 0;
    if (own < 0 || ::ioctl(own, TIOCMGET, &lines) != 0) {
        const std::string why = std::strerror(errno);
        if (own >= 0)
            ::close(own);
        if (turn >= 0)
            ::close(turn);
        GTEST_SKIP() << "no UART whose modem lines can be read: " << path << ": " << why;
    }
    // Opening our descriptor raised both lines, as any opening does on Linux.
    OpenResult opened = openSerialDevice(path);
    // A program listing or probing the ports may hold it for a moment.
    for (int attempt = 0; attempt < 50 && opened.status == OpenStatus::CannotOpen; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        opened = openSerialDevice(path);
    }
    ASSERT_EQ(opened.status, OpenStatus::Opened) << path << ": " << std::strerror(opened.error);
    ASSERT_EQ(::ioctl(own, TIOCMGET, &lines), 0);
    EXPECT_EQ(lines & (TIOCM_DTR | TIOCM_RTS), 0) << "while open: " << lines;
    opened.device.reset();
    ASSERT_EQ(::ioctl(own, TIOCMGET, &lines), 0);
    EXPECT_EQ(lines & (TIOCM_DTR | TIOCM_RTS), 0) << "after the close: " << lines;
    ::close(own);
    if (turn >= 0)
        ::close(turn);
}

TEST(ModemLines, OpeningAsksForExclusiveUse) { EXPECT_TRUE(asked(requestsOfOpening(), TIOCEXCL)); }

} // namespace
} // namespace qvlk
