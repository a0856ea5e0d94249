#include "platform/file_replace.h"

#include "platform/descriptor_io_posix.h"
#include "platform/file_descriptor_posix.h"

#include <cerrno>
#include <filesystem>
#include <random>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvlk {
namespace {

namespace fs = std::filesystem;

FileWriteFailure refused(int error)
{
    return FileWriteFailure{FileWriteFailure::Reason::Refused, errorText(error), {}};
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
std::optional<FileWriteFailure> writeThrough(const std::string& path, const std::string& text, bool fifo,
                                             std::chrono::milliseconds otherEnd)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + otherEnd;
    int opened = -1;
    while ((opened = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK)) < 0 &&
           ((fifo && errno == ENXIO) || errno == EINTR) && Clock::now() < deadline)
        ::poll(nullptr, 0, 10);
    if (opened < 0 && fifo && errno == ENXIO)
        return FileWriteFailure{FileWriteFailure::Reason::NoReader, {}, {}};
    FileDescriptor fd(opened);
    if (!fd.valid())
        return refused(errno);
    if (const int error = writeAll(fd.get(), text, otherEnd))
        return error == ETIMEDOUT ? FileWriteFailure{FileWriteFailure::Reason::ReaderStalled, {}, {}} : refused(error);
    if (const int error = fd.close())
        return refused(error);
    return std::nullopt;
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

// A name of its own beside the file, opened exclusively; the descriptor not
// valid, with errno set, when none could be made.
FileDescriptor createTemporary(const fs::path& file, const fs::path& folder, std::string& temporary)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = (folder / std::string(".")
                                  .append(file.filename().string())
                                  .append(".")
                                  .append(std::to_string(random()))
                                  .append(".tmp"))
                        .string();
        // O_EXCL: the name is ours alone, and no link planted under it is followed.
        FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.valid() || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return {};
}

std::optional<FileWriteFailure> replaceWhole(const std::string& target, const std::string& text,
                                             const struct stat* replaced)
{
    const fs::path file(target);
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::string temporary;
    FileDescriptor out = createTemporary(file, folder, temporary);
    if (!out.valid())
        return refused(errno);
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
        return refused(error);
    }
    // The rename is only lasting once the folder is on the disk as well.
    const FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid() || ::fsync(dir.get()) != 0)
        return FileWriteFailure{FileWriteFailure::Reason::FolderNotSynced, errorText(errno), {}};
    return std::nullopt;
}

} // namespace

std::optional<FileWriteFailure> writeFileWhole(const std::string& path, const std::string& text,
                                               std::chrono::milliseconds otherEnd)
{
    if (std::string folder = plantedLinkFolder(path); !folder.empty())
        return FileWriteFailure{FileWriteFailure::Reason::PlantedLink, {}, std::move(folder)};
    struct stat st {};
    std::string target;
    const struct stat* replaced = nullptr;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return refused(EISDIR);
        // Opened by its own name: the links of /proc (/dev/stdout) name no path.
        if (!S_ISREG(st.st_mode))
            return writeThrough(path, text, S_ISFIFO(st.st_mode), otherEnd);
        replaced = &st;
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            char real[PATH_MAX];
            if (!::realpath(path.c_str(), real))
                return refused(errno);
            target = real;
        } else {
            target = path;
        }
    } else if (errno == ENOENT) {
        // A new file, or a link that points at one not there yet.
        target = followLinks(path);
        if (target.empty())
            return refused(errno);
    } else {
        return refused(errno);
    }
    return replaceWhole(target, text, replaced);
}

} // namespace qvlk
