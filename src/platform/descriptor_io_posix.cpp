#include "platform/descriptor_io_posix.h"

#include <cerrno>
#include <system_error>

#include <poll.h>
#include <unistd.h>

namespace qvlk {

std::string errorText(int error) { return std::error_code(error, std::generic_category()).message(); }

int eventsBefore(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return 0;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? -1 : n == 0 ? 0 : p.revents;
    }
}

bool descriptorReady(int fd, short events, std::chrono::milliseconds wait)
{
    return eventsBefore(fd, events, std::chrono::steady_clock::now() + wait) != 0;
}

int writeAll(int fd, const std::string& text, std::chrono::milliseconds stall)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            if (!descriptorReady(fd, POLLOUT, stall))
                return ETIMEDOUT;
            continue;
        }
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace qvlk
