#include "cli/files/file_output.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvlk::cli {
namespace {

namespace fs = std::filesystem;

std::string errorText(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string cannot(const std::string& verb, const std::string& path, int error)
{
    return "cannot " + verb + " " + path + ": " + errorText(error);
}

// Closes the descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // The close's own error counts: a file system may report a failed write only there.
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

using Clock = std::chrono::steady_clock;

std::string waitText(std::chrono::milliseconds wait)
{
    return wait.count() % 1000 == 0 ? std::to_string(wait.count() / 1000) + " s" : std::to_string(wait.count()) + " ms";
}

// Waits at most wait for the events on fd (or an error or hang-up, which the
// next call tells); false when the wait passed first.
bool ready(int fd, short events, std::chrono::milliseconds wait)
{
    const auto deadline = Clock::now() + wait;
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR)
            continue;
        return n != 0;
    }
}

// 0, or the errno of the write that failed. A non-blocking descriptor that
// takes nothing for stall gives ETIMEDOUT.
int writeAll(int fd, const std::string& text, std::chrono::milliseconds stall = {})
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            if (!ready(fd, POLLOUT, stall))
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

// Where the link leads, read against its folder; empty when it cannot be read.
fs::path linkTarget(const fs::path& link)
{
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size() - 1);
    if (n < 0)
        return {};
    const fs::path next(std::string(target.data(), static_cast<std::size_t>(n)));
    return next.is_absolute() ? next : link.parent_path() / next;
}

// The file a path names once its links are followed; the last one may point
// at a file not there yet. Empty with errno set when a link cannot be read
// or the chain does not end.
std::string followLinks(const std::string& path)
{
    fs::path current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current.string();
        current = linkTarget(current);
        if (current.empty())
            return {};
    }
    errno = ELOOP;
    return {};
}

// The folder of the first link on the way that another user planted in a
// folder everyone may write to and only owners may delete from (sticky, like
// /tmp); empty when there is none. Such a link is not followed, as the
// kernel's protected_symlinks rule has it: it would have the caller (root,
// often) write over a file of the planter's choosing. A link of the caller's
// own or of the folder's owner is followed.
std::string plantedLinkFolder(const std::string& path)
{
    fs::path current = path;
    for (int hop = 0; hop < 40 && !current.empty(); ++hop) {
        struct stat link {};
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return {};
        const fs::path folder = current.has_parent_path() ? current.parent_path() : fs::path(".");
        struct stat dir {};
        if (::stat(folder.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0 &&
            link.st_uid != ::geteuid() && link.st_uid != dir.st_uid)
            return folder.string();
        current = linkTarget(current);
    }
    return {};
}

// Non-blocking, so that a FIFO's reader that never comes, or takes nothing,
// holds the write at most otherEnd.
std::string writeThrough(const std::string& path, const std::string& text, bool fifo,
                         std::chrono::milliseconds otherEnd)
{
    const auto deadline = Clock::now() + otherEnd;
    int opened = -1;
    while ((opened = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK)) < 0 &&
           ((fifo && errno == ENXIO) || errno == EINTR) && Clock::now() < deadline)
        ::poll(nullptr, 0, 10);
    if (opened < 0 && fifo && errno == ENXIO)
        return "cannot write " + path + ": no program opened the FIFO to read it within " + waitText(otherEnd);
    Descriptor fd(opened);
    if (fd.get() < 0)
        return cannot("write", path, errno);
    if (const int error = writeAll(fd.get(), text, otherEnd))
        return error == ETIMEDOUT ? "cannot write " + path + ": its reader took nothing for " + waitText(otherEnd)
                                  : cannot("write", path, error);
    if (const int error = fd.close())
        return cannot("write", path, error);
    return {};
}

// Gives the new file the permissions of the one it replaces, and as root its
// owner and group too (a 0600 profile stays 0600). The set-id bits are not
// kept: a profile is no program.
int keepAccess(int fd, const struct stat& replaced)
{
    if (::geteuid() == 0 && ::fchown(fd, replaced.st_uid, replaced.st_gid) != 0)
        return errno;
    return ::fchmod(fd, replaced.st_mode & 0777) == 0 ? 0 : errno;
}

std::string replaceWhole(const std::string& path, const std::string& target, const std::string& text,
                         const struct stat* replaced)
{
    const fs::path file(target);
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::random_device random;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = (folder / std::string(".")
                                  .append(file.filename().string())
                                  .append(".")
                                  .append(std::to_string(random()))
                                  .append(".tmp"))
                        .string();
        // O_EXCL: the name is ours alone, and no link planted under it is followed.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return cannot("write", path, errno);
    }
    if (fd < 0)
        return cannot("write", path, EEXIST);
    Descriptor out(fd);
    int error = replaced ? keepAccess(out.get(), *replaced) : 0;
    if (!error)
        error = writeAll(out.get(), text);
    if (!error && ::fsync(out.get()) != 0)
        error = errno;
    if (const int closed = out.close(); !error)
        error = closed;
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        return cannot("write", path, error);
    }
    // The rename is only lasting once the folder is on the disk as well.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0)
        return cannot("sync the folder of", path, errno);
    return {};
}

std::string sizeText(std::size_t bytes)
{
    constexpr std::size_t kMiB = std::size_t{1024} * 1024;
    return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

} // namespace

std::string writeFileText(const std::string& path, const std::string& text, std::ostream& standardOutput,
                          std::chrono::milliseconds otherEnd)
{
    if (path == kStandardStream) {
        standardOutput << text;
        standardOutput.flush();
        return standardOutput ? std::string() : "cannot write to standard output";
    }
    if (const std::string folder = plantedLinkFolder(path); !folder.empty())
        return "cannot write " + path + ": it is a link in the shared folder " + folder +
               " that another user owns; not followed";
    struct stat st {};
    std::string target;
    const struct stat* replaced = nullptr;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return cannot("write", path, EISDIR);
        // Opened by its own name: the links of /proc (/dev/stdout) name no path.
        if (!S_ISREG(st.st_mode))
            return writeThrough(path, text, S_ISFIFO(st.st_mode), otherEnd);
        replaced = &st;
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            char real[PATH_MAX];
            if (!::realpath(path.c_str(), real))
                return cannot("write", path, errno);
            target = real;
        } else {
            target = path;
        }
    } else if (errno == ENOENT) {
        // A new file, or a link that points at one not there yet.
        target = followLinks(path);
        if (target.empty())
            return cannot("write", path, errno);
    } else {
        return cannot("write", path, errno);
    }
    return replaceWhole(path, target, text, replaced);
}

std::variant<std::string, ReadFailure> readFileText(const std::string& path, std::size_t limit,
                                                    std::chrono::milliseconds otherEnd)
{
    const bool standardInput = path == kStandardStream;
    struct stat named {};
    const bool known = !standardInput && ::stat(path.c_str(), &named) == 0;
    // A device is not even opened: opening a serial line raises its DTR and RTS.
    if (known && !S_ISREG(named.st_mode) && !S_ISFIFO(named.st_mode))
        return ReadFailure{"cannot read " + path + ": not a regular file or a FIFO"};
    // A FIFO opens at once, writer or not, and is waited on with a limit.
    const bool fifo = known && S_ISFIFO(named.st_mode);
    const int opened = standardInput ? ::dup(STDIN_FILENO)
                                     : ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0));
    if (opened < 0)
        return ReadFailure{cannot("read", path, errno)};
    Descriptor fd(opened);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return ReadFailure{cannot("read", path, errno)};
    if (!standardInput && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
        return ReadFailure{"cannot read " + path + ": not a regular file or a FIFO"};
    std::string text;
    char buffer[65536];
    while (true) {
        if (fifo && !ready(fd.get(), POLLIN, otherEnd))
            return ReadFailure{"cannot read " + path + ": nothing came from the FIFO within " + waitText(otherEnd)};
        // One byte past the limit tells a longer file; none further is read.
        const std::size_t wanted = std::min(sizeof buffer, limit + 1 - text.size());
        const ssize_t n = ::read(fd.get(), buffer, wanted);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return ReadFailure{cannot("read", path, errno)};
        if (n == 0)
            return text;
        if (text.size() + static_cast<std::size_t>(n) > limit)
            return ReadFailure{"cannot read " + path + ": larger than " + sizeText(limit)};
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace qvlk::cli
