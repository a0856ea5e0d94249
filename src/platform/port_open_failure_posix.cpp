#include "platform/port_open_failure.h"

#include "platform/conversions.h"
#include "platform/descriptor_io_posix.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvlk {
namespace {

std::string groupName(gid_t gid)
{
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->gr_name;
    return intToText(gid);
}

// The processes that have the device open, as "1234 (qvlk-setup)"; only those
// this user may look at.
std::string holdersSeen(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path device = fs::canonical(path, ec);
    if (ec)
        return {};
    std::string out;
    for (const auto& process : fs::directory_iterator("/proc", ec)) {
        const std::string pid = process.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == intToText(::getpid()))
            continue;
        std::error_code fdError;
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", fdError)) {
            std::error_code linkError;
            if (fs::read_symlink(fd.path(), linkError) != device)
                continue;
            std::string name;
            if (FILE* comm = std::fopen((process.path() / "comm").c_str(), "r")) {
                char text[64] = {};
                if (std::fgets(text, sizeof text, comm))
                    name = text;
                std::fclose(comm);
                while (!name.empty() && name.back() == '\n')
                    name.pop_back();
            }
            out += (out.empty() ? "" : ", ") + pid + (name.empty() ? "" : " (" + name + ")");
            break;
        }
    }
    return out;
}

std::string holders(const std::string& path)
{
    // Processes come and go while /proc is read; what cannot be read is left out.
    try {
        return holdersSeen(path);
    } catch (const std::exception&) {
        return {};
    }
}

std::string heldMessage(const std::string& path)
{
    const std::string who = holders(path);
    return "held by another program" + (who.empty() ? "" : ": process " + who) +
           "; close that program (or wait for it to finish) and try again";
}

// What a run needs besides its ports' own: the standard streams, the watch's
// folders and udev, the log, the record spool and its server.
constexpr std::size_t kOtherDescriptors = 64;

std::string openFileLimitAdvice()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return "the limit is " + std::to_string(limit.rlim_cur) +
           " (ulimit -n); raise the hard limit with LimitNOFILE= for a service, or nofile in "
           "/etc/security/limits.conf for a login, to run more ports at once";
}

} // namespace

std::string permissionAdvice(const std::string& path, const std::string& group, bool groupMayUse)
{
    if (!groupMayUse)
        return "permission denied, and its group " + group +
               " may not use it either; ask the administrator for access to it";
    return "permission denied; " + path + " belongs to the group " + group + ". Join it with: sudo usermod -aG " +
           group + " $USER (then log out and in again)";
}

void raiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::optional<std::string> tooManyPorts(std::size_t ports)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        ports + kOtherDescriptors <= limit.rlim_cur)
        return std::nullopt;
    return std::to_string(ports) + " ports at once need more open files than this process may have (" +
           openFileLimitAdvice() + "); nothing was sent";
}

PortOpenFailure describeOpenFailure(const std::string& path, const OpenResult& refused)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {PortProblem::NoSuchDevice, "no such device; 'qvlk ports' lists the serial devices of this machine"};
        return {PortProblem::Other, errorText(errno)};
    }
    if (!S_ISCHR(st.st_mode) || refused.status == OpenStatus::CannotConfigure)
        return {PortProblem::NotSerial, "not a serial line (" +
                                            (S_ISCHR(st.st_mode)   ? std::string("it takes no line settings")
                                             : S_ISDIR(st.st_mode) ? std::string("a directory")
                                                                   : std::string("not a character device")) +
                                            "); 'qvlk ports' lists the serial devices of this machine"};

    // The open's own error, not a second attempt: that could race the holder.
    const int error = refused.error;
    if (error == EACCES || error == EPERM)
        return {PortProblem::Denied,
                permissionAdvice(path, groupName(st.st_gid), (st.st_mode & S_IRGRP) && (st.st_mode & S_IWGRP))};
    if (error == EBUSY || error == EWOULDBLOCK)
        return {PortProblem::Held, heldMessage(path)};
    if (error == EMFILE || error == ENFILE)
        return {PortProblem::Other, errorText(error) + " (" + openFileLimitAdvice() + ")"};
    if (error == ENXIO || error == ENODEV || error == EIO)
        return {PortProblem::NoHardware, errorText(error) + "; no hardware answers behind this device name"};
    if (error != 0)
        return {PortProblem::Other, errorText(error)};
    return {PortProblem::Other, "cannot be opened"};
}

} // namespace qvlk
