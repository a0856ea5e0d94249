// A pseudo-terminal has no modem lines, so DTR and RTS cannot be read back
// from one. Instead this test watches the requests opening makes: the test
// program's own ioctl stands in front of the C library's and passes every
// request on unchanged.

#include "platform/serial_device.h"
#include "support/pty_pair.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <vector>

namespace {

struct Request {
    int fd;
    unsigned long code;
    int bits; // the modem-line bits of TIOCMBIS and TIOCMBIC, else 0
};

bool watching = false;
std::vector<Request> seen;

} // namespace

extern "C" int ioctl(int fd, unsigned long code, ...) noexcept
{
    va_list args;
    va_start(args, code);
    void* arg = va_arg(args, void*);
    va_end(args);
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

TEST(ModemLines, OpeningDropsDtrAndRtsAndNeverRaisesThem)
{
    test::PtyPair pty;
    ASSERT_TRUE(pty.openMaster()) << pty.failure();
    seen.clear();
    watching = true;
    OpenResult opened = openSerialDevice(pty.path());
    watching = false;
    ASSERT_EQ(opened.status, OpenStatus::Opened);

    bool dropped = false;
    for (const Request& r : seen) {
        EXPECT_NE(r.code, static_cast<unsigned long>(TIOCMBIS));
        EXPECT_NE(r.code, static_cast<unsigned long>(TIOCMSET));
        if (r.code == static_cast<unsigned long>(TIOCMBIC) &&
            (r.bits & (TIOCM_DTR | TIOCM_RTS)) == (TIOCM_DTR | TIOCM_RTS))
            dropped = true;
    }
    EXPECT_TRUE(dropped);
}

TEST(ModemLines, OpeningAsksForExclusiveUse)
{
    test::PtyPair pty;
    ASSERT_TRUE(pty.openMaster()) << pty.failure();
    seen.clear();
    watching = true;
    OpenResult opened = openSerialDevice(pty.path());
    watching = false;
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    bool exclusive = false;
    for (const Request& r : seen)
        exclusive = exclusive || r.code == static_cast<unsigned long>(TIOCEXCL);
    EXPECT_TRUE(exclusive);
}

} // namespace
} // namespace qvlk
