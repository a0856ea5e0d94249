#include "cli/watch_log.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace qvlk::cli {

std::string AppendLog::open(const std::string& path)
{
    // Not blocked by a FIFO that nobody reads: that is refused before the watch starts.
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd_ < 0)
        return "cannot open the log " + path + ": " +
               (errno == ENXIO ? std::string("it is a FIFO that nobody reads") : std::strerror(errno));
    ::fcntl(fd_, F_SETFL, O_APPEND);
    path_ = path;
    return {};
}

AppendLog::~AppendLog()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string AppendLog::append(const std::string& line)
{
    const std::string text = line + '\n';
    std::lock_guard lock(mutex_);
    ssize_t n;
    do
        n = ::write(fd_, text.data(), text.size());
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(text.size()))
        return "cannot write the log " + path_ + ": " + (n < 0 ? std::strerror(errno) : "a short write");
    // On the disk before the next module is plugged in; a pipe or a terminal
    // has nothing to sync.
    ::fdatasync(fd_);
    return {};
}

} // namespace qvlk::cli
