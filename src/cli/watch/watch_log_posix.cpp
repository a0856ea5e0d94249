#include "cli/watch/watch_log.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvlk::cli {
namespace {

// The exclusive lock on the log for as long as it is in scope.
class FileLock {
public:
    explicit FileLock(int fd) : fd_(fd)
    {
        int result;
        do
            result = ::flock(fd_, LOCK_EX);
        while (result != 0 && errno == EINTR);
        locked_ = result == 0;
        error_ = locked_ ? 0 : errno;
    }
    ~FileLock()
    {
        if (locked_)
            ::flock(fd_, LOCK_UN);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Empty once held, else why not.
    std::string error() const { return locked_ ? std::string() : std::strerror(error_); }

private:
    int fd_;
    bool locked_ = false;
    int error_ = 0;
};

} // namespace

AppendLog::AppendLog(WriteCall write)
    : write_(write ? std::move(write) : [](int fd, const char* data, std::size_t size) {
          return static_cast<long>(::write(fd, data, size));
      })
{}

std::string AppendLog::open(const std::string& path)
{
    // Not blocked by a FIFO that nobody reads: that is refused before the watch starts.
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd_ < 0)
        return "cannot open the log " + path + ": " +
               (errno == ENXIO ? std::string("it is a FIFO that nobody reads") : std::strerror(errno));
    ::fcntl(fd_, F_SETFL, O_APPEND);
    // A lock that cannot be had now would fail the first record, after its
    // module was written: refuse the log before the watch starts instead.
    if (const std::string error = FileLock(fd_).error(); !error.empty()) {
        ::close(fd_);
        fd_ = -1;
        return "cannot lock the log " + path + ": " + error;
    }
    struct stat st {};
    disk_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    path_ = path;
    return {};
}

AppendLog::~AppendLog()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Empty once all of it went out, else why not.
std::string AppendLog::writeWhole(const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const long n = write_(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::strerror(errno);
        if (n == 0)
            return "a short write";
        done += static_cast<std::size_t>(n);
    }
    return {};
}

std::string AppendLog::append(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    const std::lock_guard threads(mutex_);
    const FileLock held(fd_);
    if (const std::string error = held.error(); !error.empty())
        return "cannot lock the log " + path_ + ": " + error + "; nothing was written to it";
    // Every writer holds the lock while it appends, so the line goes in here.
    struct stat st {};
    const off_t before = disk_ && ::fstat(fd_, &st) == 0 ? st.st_size : -1;
    std::string error = writeWhole(text);
    // On the disk before the next module is plugged in; a pipe or a terminal
    // has nothing to sync.
    if (error.empty() && disk_ && ::fdatasync(fd_) != 0)
        error = std::strerror(errno);
    if (error.empty())
        return {};
    error = "cannot write the log " + path_ + ": " + error;
    if (before >= 0 && ::ftruncate(fd_, before) != 0)
        return error + ", and the part of the line written could not be cut off: " + std::strerror(errno);
    return error;
}

} // namespace qvlk::cli
