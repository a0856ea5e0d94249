#include "platform/serial_device.h"

#include "platform/descriptor_io_posix.h"
#include "platform/line_at_close.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace qvlk {
namespace {

#ifdef TIOCINQ
constexpr unsigned long kInputQueueRequest = TIOCINQ;
#else
constexpr unsigned long kInputQueueRequest = FIONREAD;
#endif

void closeDevice(int fd)
{
    // Exclusive mode stays on the terminal until its last descriptor is
    // closed; give it back so the port can be opened again in the same run.
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

// What the port held when it was opened, to give back when it is closed.
struct FoundLine {
    std::optional<termios> settings;
    std::optional<int> modemLines; // TIOCMGET's bits; none without modem lines
};

// Waits (at most the limit of a long write) for the bytes still on their way
// out, so that giving back other line settings does not change their speed.
void drainOutput(int fd)
{
    const auto deadline = std::chrono::steady_clock::now() + writeLimit(64);
    int pending = 0;
    while (::ioctl(fd, TIOCOUTQ, &pending) == 0 && pending > 0 && std::chrono::steady_clock::now() < deadline)
        ::poll(nullptr, 0, 1);
}

void restoreLine(int fd, const FoundLine& found)
{
    if (found.settings) {
        drainOutput(fd);
        ::tcsetattr(fd, TCSANOW, &*found.settings);
    }
    // After the line settings, which a driver may let touch the modem lines.
    if (int drop = modemLinesDroppedAtClose(found.modemLines))
        ::ioctl(fd, TIOCMBIC, &drop);
}

class PosixSerialDevice final : public SerialDevice {
public:
    PosixSerialDevice(int fd, FoundLine found) : fd_(fd), found_(found) {}

    ~PosixSerialDevice() override
    {
        // A port that is gone refuses all of this, which is harmless.
        restoreLine(fd_, found_);
        closeDevice(fd_);
    }

    PosixSerialDevice(const PosixSerialDevice&) = delete;
    PosixSerialDevice& operator=(const PosixSerialDevice&) = delete;

    bool write(std::span<const std::uint8_t> bytes) override
    {
        // The descriptor is non-blocking: a line that does not drain (output
        // suspended, a far end that stopped reading, a wedged adapter) must not
        // hold the window thread longer than the limit.
        const auto deadline = Clock::now() + writeLimit(bytes.size());
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return false;
            if (!waitWritable(deadline)) {
                // What the stalled line still holds is dropped, so that closing
                // the device does not wait for it to drain.
                ::tcflush(fd_, TCOFLUSH);
                return false;
            }
        }
        return true;
    }

    std::optional<std::size_t> bytesWaiting() override
    {
        int count = 0;
        if (::ioctl(fd_, kInputQueueRequest, &count) != 0 || count < 0)
            return std::nullopt;
        return static_cast<std::size_t>(count);
    }

    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override
    {
        std::size_t done = 0;
        while (done < buffer.size()) {
            // Only read what is already there: the line settings keep the
            // port's own VMIN/VTIME, so a read on an empty queue could block.
            const auto waiting = bytesWaiting();
            if (!waiting)
                return std::nullopt;
            if (*waiting == 0)
                break;
            const std::size_t want = std::min(*waiting, buffer.size() - done);
            const ssize_t n = ::read(fd_, buffer.data() + done, want);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n < 0)
                return std::nullopt;
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

    bool discardInput() override { return ::tcflush(fd_, TCIFLUSH) == 0; }

private:
    using Clock = std::chrono::steady_clock;

    // True once the line can take more bytes before the deadline; false when
    // the deadline passed or the line hung up or failed meanwhile.
    bool waitWritable(Clock::time_point deadline) const
    {
        const int events = eventsBefore(fd_, POLLOUT, deadline);
        return events > 0 && (events & (POLLERR | POLLHUP | POLLNVAL)) == 0 && (events & POLLOUT) != 0;
    }

    int fd_;
    FoundLine found_;
};

void applyLineSettings(termios& t)
{
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);

    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
#ifdef CRTSCTS
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
#endif

    // IGNPAR and PARMRK off together with INPCK: received bytes are passed on
    // untouched, NUL bytes included, with no marking or replacement.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN);
    // c_cc is kept as the port had it.
}

} // namespace

int modemLinesDroppedAtClose(std::optional<int> found) { return found ? TIOCM_DTR | TIOCM_RTS : 0; }

OpenResult openSerialDevice(const std::string& name)
{
    OpenResult result;

    // Non-blocking from the open on: without CLOCAL yet in effect a modem port
    // would otherwise wait for carrier, and later writes must not block.
    const int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        result.status = OpenStatus::CannotOpen;
        result.error = errno;
        return result;
    }

    // The lock keeps out programs that honour it and also catches a second
    // open by root, whom TIOCEXCL does not stop. It comes first so that a
    // failed attempt leaves the holder's exclusive mode alone.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        result.error = errno;
        ::close(fd);
        result.status = OpenStatus::CannotOpen;
        return result;
    }
    // A failure here means "not a terminal"; applying the settings reports that.
    ::ioctl(fd, TIOCEXCL);

    FoundLine found;
    termios t{};
    if (::tcgetattr(fd, &t) == 0)
        found.settings = t;
    else
        t = termios{};
    if (int lines = 0; ::ioctl(fd, TIOCMGET, &lines) == 0)
        found.modemLines = lines;
    applyLineSettings(t);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        closeDevice(fd);
        result.status = OpenStatus::CannotConfigure;
        return result;
    }

    // The descriptor stays non-blocking: writes wait for the line with a limit
    // of their own, and reads only take what is already waiting.

    // Pseudo-terminals have no modem lines; the failure there is harmless.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);

    result.status = OpenStatus::Opened;
    result.device = std::make_unique<PosixSerialDevice>(fd, found);
    return result;
}

} // namespace qvlk
