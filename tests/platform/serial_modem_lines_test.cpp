// A pseudo-terminal has no modem lines, so DTR and RTS cannot be read back
// from one. Instead this test watches the requests opening makes: the test
// program's own ioctl stands in front of the C library's and passes every
// request on unchanged.

#include "platform/serial_device.h"
#include "support/pty_pair.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <dlfcn.h>
#include <optional>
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

TEST(ModemLines, ClosingSetsDtrAndRtsBackAsTheyWereFound)
{
    for (const int found : {TIOCM_DTR | TIOCM_RTS | TIOCM_CTS, TIOCM_DTR, 0}) {
        test::PtyPair pty;
        ASSERT_TRUE(pty.openMaster()) << pty.failure();
        fakeLines = found;
        OpenResult opened = openSerialDevice(pty.path());
        ASSERT_EQ(opened.status, OpenStatus::Opened);
        seen.clear();
        watching = true;
        opened.device.reset();
        watching = false;
        fakeLines.reset();
        const int raised = found & (TIOCM_DTR | TIOCM_RTS);
        const int dropped = ~found & (TIOCM_DTR | TIOCM_RTS);
        // A line found raised is raised again, one found dropped is dropped, none is left to chance.
        EXPECT_EQ(asked(seen, TIOCMBIS), raised != 0) << found;
        EXPECT_EQ(asked(seen, TIOCMBIC), dropped != 0) << found;
        if (raised != 0) {
            EXPECT_TRUE(asked(seen, TIOCMBIS, raised)) << found;
        }
        if (dropped != 0) {
            EXPECT_TRUE(asked(seen, TIOCMBIC, dropped)) << found;
        }
    }
}

TEST(ModemLines, OpeningAsksForExclusiveUse) { EXPECT_TRUE(asked(requestsOfOpening(), TIOCEXCL)); }

} // namespace
} // namespace qvlk
