#include "platform/append_file.h"

#include "platform/file_descriptor_posix.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvlk {

struct AppendFile::State {
    WriteCall write;
    FileDescriptor fd;
    bool disk = false; // a file that has a length to cut back to
    bool held = false; // locked from open to close, not for each append
    // flock locks the open file, not the thread: two threads on the one
    // descriptor would both hold it.
    std::mutex threads;
};

namespace {

std::string systemError() { return std::strerror(errno); }

// The exclusive lock on the file for as long as it is in scope.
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

// Empty once all of it went out, else why not.
std::string writeWhole(const AppendFile::WriteCall& write, int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const long n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return systemError();
        if (n == 0)
            return "a short write";
        done += static_cast<std::size_t>(n);
    }
    return {};
}

bool isRegular(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

AppendFile::AppendFile(WriteCall write) : state_(std::make_unique<State>())
{
    state_->write = write ? std::move(write) : [](int fd, const char* data, std::size_t size) {
        return static_cast<long>(::write(fd, data, size));
    };
}

AppendFile::~AppendFile() = default;
AppendFile::AppendFile(AppendFile&&) noexcept = default;
AppendFile& AppendFile::operator=(AppendFile&&) noexcept = default;

bool AppendFile::isOpen() const { return state_ && state_->fd.valid(); }

std::optional<AppendOpenFailure> AppendFile::openShared(const std::string& path)
{
    // Not blocked by a FIFO that nobody reads: that is refused before the watch starts.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
    if (!fd.valid())
        return AppendOpenFailure{AppendOpenFailure::Step::Open,
                                 errno == ENXIO ? std::string("it is a FIFO that nobody reads") : systemError()};
    ::fcntl(fd.get(), F_SETFL, O_APPEND);
    // A lock that cannot be had now would fail the first append, after what
    // it records was done: refuse the file before instead.
    if (std::string error = FileLock(fd.get()).error(); !error.empty())
        return AppendOpenFailure{AppendOpenFailure::Step::Lock, std::move(error)};
    state_->disk = isRegular(fd.get());
    state_->held = false;
    state_->fd = std::move(fd);
    return std::nullopt;
}

std::optional<AppendOpenFailure> AppendFile::openHeld(const std::string& path, bool create)
{
    FileDescriptor fd(
        ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT | O_EXCL : 0), 0600));
    if (!fd.valid())
        return AppendOpenFailure{AppendOpenFailure::Step::Open, systemError()};
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return AppendOpenFailure{AppendOpenFailure::Step::Lock, systemError()};
    state_->disk = isRegular(fd.get());
    state_->held = true;
    state_->fd = std::move(fd);
    return std::nullopt;
}

std::optional<AppendFailure> AppendFile::append(const std::string& text)
{
    State& s = *state_;
    const std::lock_guard threads(s.threads);
    std::optional<FileLock> lock;
    if (!s.held) {
        lock.emplace(s.fd.get());
        if (std::string error = lock->error(); !error.empty())
            return AppendFailure{AppendFailure::Step::Lock, std::move(error), std::nullopt};
    }
    // Every writer holds the lock while it appends, so the text goes in here.
    struct stat st {};
    if (s.disk && ::fstat(s.fd.get(), &st) != 0)
        return AppendFailure{AppendFailure::Step::Measure, systemError(), std::nullopt};
    std::string error = writeWhole(s.write, s.fd.get(), text);
    // On the disk before the append is reported done; a pipe or a terminal
    // has nothing to sync.
    if (error.empty() && s.disk && ::fdatasync(s.fd.get()) != 0)
        error = systemError();
    if (error.empty())
        return std::nullopt;
    AppendFailure failure{AppendFailure::Step::Write, std::move(error), std::nullopt};
    if (s.disk && ::ftruncate(s.fd.get(), st.st_size) != 0)
        failure.notCutBack = systemError();
    return failure;
}

std::string AppendFile::readFrom(std::uint64_t offset) const
{
    std::string text;
    char chunk[65536];
    for (auto at = static_cast<off_t>(offset);;) {
        const ssize_t n = ::pread(state_->fd.get(), chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(chunk, static_cast<std::size_t>(n));
        at += n;
    }
}

std::optional<std::uint64_t> AppendFile::size() const
{
    struct stat st {};
    if (::fstat(state_->fd.get(), &st) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

bool AppendFile::cutTo(std::uint64_t length)
{
    const std::lock_guard threads(state_->threads);
    return ::ftruncate(state_->fd.get(), static_cast<off_t>(length)) == 0;
}

} // namespace qvlk
