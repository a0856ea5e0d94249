#include "platform/folder_watcher_posix.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <fnmatch.h>
#include <libudev.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvlk {
namespace {

namespace fs = std::filesystem;

// A device node or a link to one is made, removed or renamed into place
// (udev makes its by-id links under another name, then renames them).
constexpr std::uint32_t kFolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF | IN_ONLYDIR | IN_MASK_ADD;
// Above a folder that is not there: the next part on the way down made or
// renamed into place, or the folder above going away itself.
constexpr std::uint32_t kAboveEvents =
    IN_CREATE | IN_MOVED_TO | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR | IN_MASK_ADD;
// Parts made and removed again as fast as they are looked at: the watch on
// the last folder found stands, and its next event looks again.
constexpr int kAttempts = 16;

bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder == "." ? name : folder == "/" ? "/" + name : folder + "/" + name;
}

WatchRefusal refusal(WatchProblem problem, const std::string& path, int error = 0)
{
    return {problem, "", path, error ? std::strerror(error) : "", ""};
}

// How far down the way to a folder is there.
struct Way {
    std::string reached;                 // the deepest folder on the way that is there
    std::string next;                    // the name in it that is not; empty when the folder is there
    std::optional<WatchRefusal> problem; // why nothing could ever appear in the folder
};

Way wayTo(const std::string& folder)
{
    const fs::path path(folder);
    Way way{path.is_absolute() ? "/" : ".", "", std::nullopt};
    for (const fs::path& part : path.relative_path()) {
        const std::string name = part.string();
        if (name.empty() || name == ".")
            continue;
        const std::string below = joined(way.reached, name);
        struct stat st {};
        const int found = ::stat(below.c_str(), &st);
        const int error = errno;
        if (found == 0 && S_ISDIR(st.st_mode)) {
            way.reached = below;
            continue;
        }
        way.next = name;
        if (found == 0)
            way.problem = refusal(WatchProblem::NotAFolder, below);
        else if (error == ENOENT && exists(below))
            way.problem = refusal(WatchProblem::LinkToNothing, below);
        else if (error == EACCES)
            way.problem = refusal(WatchProblem::FolderUnreadable, way.reached, error);
        else if (error != ENOENT)
            way.problem = refusal(WatchProblem::CannotLookFor, below, error);
        return way;
    }
    return way;
}

} // namespace

// A glob no device could ever match is refused; one whose folder is only not
// there yet is waited for. A relative glob is waited for only below its first
// folder: the current folder rarely gains one, and a missing first folder is
// more likely a watch started in the wrong place.
std::optional<WatchRefusal> FolderWatcher::add(const std::string& glob)
{
    const auto refused = [&](WatchRefusal why) {
        why.glob = glob;
        return why;
    };
    const auto slash = glob.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : glob.substr(0, slash);
    const std::string pattern = slash == std::string::npos ? glob : glob.substr(slash + 1);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.find_first_of("*?[") != std::string::npos)
        return refused(refusal(WatchProblem::WildcardInFolder, folder));
    if (pattern.empty())
        return refused(refusal(WatchProblem::NoFileName, folder));
    const Way way = wayTo(folder);
    if (way.problem)
        return refused(*way.problem);
    std::error_code ec;
    if (!way.next.empty() && way.reached == "." && !fs::path(folder).is_absolute()) {
        WatchRefusal why = refusal(WatchProblem::NoFirstFolder, way.next);
        why.currentFolder = fs::current_path(ec).string();
        return refused(why);
    }
    auto known = std::find_if(folders_.begin(), folders_.end(), [&](const Folder& f) { return f.path == folder; });
    if (known != folders_.end()) {
        known->patterns.push_back(pattern);
        return std::nullopt;
    }
    Folder named;
    named.path = folder;
    named.glob = glob;
    named.patterns = {pattern};
    folders_.push_back(std::move(named));
    return std::nullopt;
}

// Without a running udev (a container) no event comes here, and inotify on
// /dev still sees the kernel's nodes.
void FolderWatcher::listenToUdev()
{
    udev_ = udev_new();
    monitor_ = udev_ ? udev_monitor_new_from_netlink(udev_, "udev") : nullptr;
    if (monitor_ && (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
                     udev_monitor_enable_receiving(monitor_) < 0)) {
        udev_monitor_unref(monitor_);
        monitor_ = nullptr;
    }
}

OpenedWatcher FolderWatcher::open(const std::vector<std::string>& globs)
{
    auto watcher = std::make_unique<FolderWatcher>();
    for (const std::string& glob : globs)
        if (auto refused = watcher->add(glob))
            return *refused;
    watcher->inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watcher->inotify_ < 0)
        return refusal(WatchProblem::NoWatch, "", errno);
    for (Folder& folder : watcher->folders_) {
        if (auto why = watcher->attach(folder, nullptr)) {
            why->glob = folder.glob;
            return *why;
        }
        if (folder.path == "/dev" && !watcher->udev_)
            watcher->listenToUdev();
    }
    return std::unique_ptr<DeviceWatcher>(std::move(watcher));
}

FolderWatcher::~FolderWatcher()
{
    if (monitor_)
        udev_monitor_unref(monitor_);
    if (udev_)
        udev_unref(udev_);
    if (inotify_ >= 0)
        ::close(inotify_);
}

std::vector<int> FolderWatcher::fds() const
{
    std::vector<int> out{inotify_};
    if (monitor_)
        out.push_back(udev_monitor_get_fd(monitor_));
    return out;
}

bool FolderWatcher::matches(const Folder& folder, const std::string& name) const
{
    return std::any_of(folder.patterns.begin(), folder.patterns.end(),
                       [&](const std::string& p) { return ::fnmatch(p.c_str(), name.c_str(), FNM_PERIOD) == 0; });
}

// A name made and removed again before its event was read never shows.
void FolderWatcher::appeared(const std::string& path, std::vector<DeviceChange>& out)
{
    if (exists(path) && present_.insert(path).second)
        out.push_back({path, true});
}

void FolderWatcher::gone(const std::string& path, std::vector<DeviceChange>& out)
{
    if (present_.erase(path))
        out.push_back({path, false});
}

void FolderWatcher::scan(Folder& folder, std::vector<DeviceChange>& out)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder.path, ec)) {
        const std::string name = entry.path().filename().string();
        if (matches(folder, name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        appeared(joined(folder.path, name), out);
}

std::vector<DeviceChange> FolderWatcher::present()
{
    std::vector<DeviceChange> out;
    for (Folder& folder : folders_)
        if (folder.watch >= 0)
            scan(folder, out);
    return out;
}

std::vector<std::string> FolderWatcher::waitingFor() const
{
    std::vector<std::string> out;
    for (const Folder& folder : folders_)
        if (folder.watch < 0)
            out.push_back(folder.path);
    return out;
}

// A watch is shared by every folder that names the same folder on disk
// (inotify gives one per inode): it goes once none of them needs it.
void FolderWatcher::release(int watch)
{
    if (watch < 0 || std::any_of(folders_.begin(), folders_.end(),
                                 [&](const Folder& f) { return f.watch == watch || f.above == watch; }))
        return;
    ::inotify_rm_watch(inotify_, watch);
}

void FolderWatcher::waitAbove(Folder& folder, int watch, const std::string& next)
{
    const int before = folder.above;
    folder.above = watch;
    folder.next = next;
    if (before != watch)
        release(before);
}

void FolderWatcher::folderLost(Folder& folder, std::vector<DeviceChange>& out)
{
    const int before = folder.watch;
    folder.watch = -1;
    release(before);
    const std::string prefix = joined(folder.path, "");
    for (auto it = present_.begin(); it != present_.end();) {
        const std::string path = *it++;
        if (path.starts_with(prefix) && path.find('/', prefix.size()) == std::string::npos)
            gone(path, out);
    }
}

// Watches the folder if it is there (and reports what it holds when out is
// given), else the nearest folder above it that is. A part made while that
// watch was being set would tell of itself to nobody, so the way is looked at
// again until it ends where the watch is. Says why nothing could be watched.
std::optional<WatchRefusal> FolderWatcher::attach(Folder& folder, std::vector<DeviceChange>* out)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const Way way = wayTo(folder.path);
        const bool there = way.next.empty();
        const std::string& watched = there ? folder.path : way.reached;
        const int watch = ::inotify_add_watch(inotify_, watched.c_str(), there ? kFolderEvents : kAboveEvents);
        if (watch < 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                return refusal(WatchProblem::FolderUnreadable, watched, errno);
            continue; // gone again since
        }
        if (there) {
            folder.watch = watch;
            waitAbove(folder, -1, "");
            if (out)
                scan(folder, *out);
            return std::nullopt;
        }
        waitAbove(folder, watch, way.next);
        if (way.problem || !exists(joined(way.reached, way.next)))
            return std::nullopt;
    }
    return std::nullopt;
}

// Whether the event on a folder's own watch took the folder away.
bool FolderWatcher::folderEvent(Folder& folder, const inotify_event& event, std::vector<DeviceChange>& out)
{
    if (event.mask & (IN_IGNORED | IN_MOVE_SELF)) {
        folderLost(folder, out);
        return true;
    }
    const std::string name = event.len ? event.name : "";
    if (name.empty() || !matches(folder, name))
        return false;
    if (event.mask & (IN_CREATE | IN_MOVED_TO))
        appeared(joined(folder.path, name), out);
    else if (event.mask & (IN_DELETE | IN_MOVED_FROM))
        gone(joined(folder.path, name), out);
    return false;
}

void FolderWatcher::readInotify(std::vector<DeviceChange>& out)
{
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    std::vector<bool> lookAgain(folders_.size(), false);
    bool overflow = false;
    for (ssize_t n; (n = ::read(inotify_, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            p += sizeof(inotify_event) + event->len;
            overflow = overflow || (event->mask & IN_Q_OVERFLOW);
            if (event->wd < 0)
                continue;
            for (std::size_t i = 0; i < folders_.size(); ++i) {
                Folder& folder = folders_[i];
                // The folder gone, or on the way to it a part made or the folder above gone.
                const bool lost = folder.watch == event->wd && folderEvent(folder, *event, out);
                const bool wayChanged =
                    folder.above == event->wd && ((event->mask & (IN_IGNORED | IN_MOVE_SELF | IN_DELETE_SELF)) ||
                                                  (event->len && folder.next == event->name));
                lookAgain[i] = lookAgain[i] || lost || wayChanged;
            }
        }
    }
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        Folder& folder = folders_[i];
        if (folder.watch < 0 && (lookAgain[i] || overflow))
            attach(folder, &out);
        else if (overflow) {
            // Events were lost: what is gone now is gone, the rest is scanned again.
            for (const std::string& path : std::set<std::string>(present_))
                if (!exists(path))
                    gone(path, out);
            scan(folder, out);
        }
    }
}

void FolderWatcher::readUdev(std::vector<DeviceChange>& out)
{
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        if (action && node) {
            const std::string path = node;
            const auto slash = path.rfind('/');
            for (Folder& folder : folders_) {
                if (folder.path != path.substr(0, slash) || !matches(folder, path.substr(slash + 1)))
                    continue;
                // inotify has usually told of the node already; a removal that
                // comes after a quick replug must not take the new device away.
                if (std::strcmp(action, "add") == 0)
                    appeared(path, out);
                else if (std::strcmp(action, "remove") == 0 && !exists(path))
                    gone(path, out);
            }
        }
        udev_device_unref(device);
    }
}

std::vector<DeviceChange> FolderWatcher::take()
{
    std::vector<DeviceChange> out;
    readInotify(out);
    if (monitor_)
        readUdev(out);
    return out;
}

} // namespace qvlk
