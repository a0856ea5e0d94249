#include "platform/file_read.h"

#include "platform/descriptor_io_posix.h"
#include "platform/file_descriptor_posix.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvlk {
namespace {

FileReadFailure refused(int error) { return FileReadFailure{FileReadFailure::Reason::Refused, errorText(error)}; }

FileReadFailure notAFile() { return FileReadFailure{FileReadFailure::Reason::Refused, "not a regular file or a FIFO"}; }

// To the end or one byte past the limit, which tells a longer file; none
// further is read. A FIFO is waited on at most fifoWait each time.
std::variant<std::string, FileReadFailure> readAll(int fd, std::size_t limit,
                                                   std::optional<std::chrono::milliseconds> fifoWait)
{
    std::string text;
    char buffer[65536];
    while (true) {
        if (fifoWait && !descriptorReady(fd, POLLIN, *fifoWait))
            return FileReadFailure{FileReadFailure::Reason::NothingCame, {}};
        const std::size_t wanted = std::min(sizeof buffer, limit + 1 - text.size());
        const ssize_t n = ::read(fd, buffer, wanted);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return refused(errno);
        if (n == 0)
            return text;
        if (text.size() + static_cast<std::size_t>(n) > limit)
            return FileReadFailure{FileReadFailure::Reason::TooLarge, {}};
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

std::variant<std::string, FileReadFailure> readFileWhole(const std::string& path, std::size_t limit,
                                                         std::chrono::milliseconds otherEnd)
{
    struct stat named {};
    const bool known = ::stat(path.c_str(), &named) == 0;
    if (known && !S_ISREG(named.st_mode) && !S_ISFIFO(named.st_mode))
        return notAFile();
    // A FIFO opens at once, writer or not, and is waited on with a limit.
    const bool fifo = known && S_ISFIFO(named.st_mode);
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0)));
    if (!fd.valid())
        return refused(errno);
    // What was opened, in case the name was given to something else between.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return refused(errno);
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
        return notAFile();
    return readAll(fd.get(), limit, fifo ? std::optional(otherEnd) : std::nullopt);
}

std::variant<std::string, FileReadFailure> readStandardInput(std::size_t limit)
{
    const FileDescriptor fd(::dup(STDIN_FILENO));
    if (!fd.valid())
        return refused(errno);
    return readAll(fd.get(), limit, std::nullopt);
}

} // namespace qvlk
