/*
 * Turns inotify and udev events into a list of ports that appeared or went. open splits the globs
 * into folders and name patterns and sets the watches; present then scans the folders, and take
 * reads what has come in since. Both sources go through appeared and gone, which compare each path
 * with the shared set present_, so a device told of twice is reported once. When a folder itself
 * vanishes, folderLost reports its ports as gone and watchFolder waits on a folder above it until
 * it is back.
 */
#include "cli/watch_folders.h"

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

namespace qvlk::cli {
namespace {

namespace fs = std::filesystem;

// A device node or a link to one is made, removed or renamed into place
// (udev makes its by-id links under another name, then renames them).
constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF | IN_ONLYDIR;
// inotify keeps one watch per folder and a new mask replaces the old one. IN_MASK_ADD adds to it
// instead: if /dev is watched for its own globs and also becomes the ancestor of a lost
// /dev/serial, it must go on reporting removals.
constexpr std::uint32_t kAncestorEvents = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR | IN_MASK_ADD;

// lstat looks at the link itself, so a by-id link counts as present for as long as the link is
// there, even if its target has gone.
bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Paths keep the form the glob was given in: "ttyS*" has the folder "." and yields "ttyS0", not
// "./ttyS0", and the root folder gets no second slash.
std::string joined(const std::string& folder, const std::string& name)
{
    return folder == "." ? name : folder == "/" ? "/" + name : folder + "/" + name;
}

std::string globRefused(const std::string& glob, const std::string& why) { return "--port " + glob + ": " + why; }

} // namespace

std::variant<std::unique_ptr<DeviceWatcher>, std::string> DeviceWatcher::open(const std::vector<std::string>& globs)
{
    return FolderWatcher::open(globs);
}

std::variant<std::unique_ptr<DeviceWatcher>, std::string> FolderWatcher::open(const std::vector<std::string>& globs)
{
    auto watcher = std::make_unique<FolderWatcher>();
    for (const std::string& glob : globs) {
        const auto slash = glob.rfind('/');
        std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : glob.substr(0, slash);
        const std::string pattern = slash == std::string::npos ? glob : glob.substr(slash + 1);
        // "/dev//ttyUSB*" leaves "/dev/", trimmed to "/dev". Globs for the same folder must end up
        // with the same text to share one entry, since inotify would give both the same watch
        // number.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (folder.find_first_of("*?[") != std::string::npos)
            return globRefused(glob, "a wildcard may stand only in the file name; give one --port per folder");
        if (pattern.empty())
            return globRefused(glob, "give a file name or a glob after the folder");
        std::error_code ec;
        if (!fs::is_directory(folder, ec))
            return globRefused(glob, "there is no folder " + folder + " to watch");
        auto known = std::find_if(watcher->folders_.begin(), watcher->folders_.end(),
                                  [&](const Folder& f) { return f.path == folder; });
        if (known == watcher->folders_.end())
            watcher->folders_.push_back({folder, {pattern}, -1});
        else
            known->patterns.push_back(pattern);
    }
    // Must not block: readInotify reads until nothing is left, and take promises to return at
    // once.
    watcher->inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watcher->inotify_ < 0)
        return std::string("cannot watch for devices: ") + std::strerror(errno);
    for (Folder& folder : watcher->folders_) {
        // The watch is set before present() scans the folder, so a device plugged in between is
        // found by the scan, by its event or by both, and present_ drops the repeat.
        folder.watch = ::inotify_add_watch(watcher->inotify_, folder.path.c_str(), kFolderEvents);
        if (folder.watch < 0)
            return "cannot watch " + folder.path + ": " + std::strerror(errno);
        if (folder.path == "/dev" && !watcher->udev_) {
            // Without a running udev (a container) no event comes here, and
            // inotify on /dev still sees the kernel's nodes.
            watcher->udev_ = udev_new();
            watcher->monitor_ = watcher->udev_ ? udev_monitor_new_from_netlink(watcher->udev_, "udev") : nullptr;
            // The filter is set before receiving starts, so events of other subsystems are kept
            // out from the beginning. A monitor that cannot be set up is dropped and the watch
            // goes on with inotify alone.
            if (watcher->monitor_ &&
                (udev_monitor_filter_add_match_subsystem_devtype(watcher->monitor_, "tty", nullptr) < 0 ||
                 udev_monitor_enable_receiving(watcher->monitor_) < 0)) {
                udev_monitor_unref(watcher->monitor_);
                watcher->monitor_ = nullptr;
            }
        }
    }
    return std::unique_ptr<DeviceWatcher>(std::move(watcher));
}

// Also runs when open gives up halfway, hence the checks for what was never opened. Closing the
// inotify descriptor removes its watches with it.
FolderWatcher::~FolderWatcher()
{
    if (monitor_)
        udev_monitor_unref(monitor_);
    if (udev_)
        udev_unref(udev_);
    if (inotify_ >= 0)
        ::close(inotify_);
}

// The descriptors stay the watcher's own; callers wait on them but must not close them.
std::vector<int> FolderWatcher::fds() const
{
    std::vector<int> out{inotify_};
    if (monitor_)
        out.push_back(udev_monitor_get_fd(monitor_));
    return out;
}

// With FNM_PERIOD a leading dot has to be matched by a dot in the pattern, so "*" takes ttyUSB0
// but not a hidden name.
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

// Only a path reported as present is reported as gone, so a second removal event adds nothing.
void FolderWatcher::gone(const std::string& path, std::vector<DeviceChange>& out)
{
    if (present_.erase(path))
        out.push_back({path, false});
}

// Directory order is unspecified, so the names are collected and sorted first. Paths already in
// present_ are passed over by appeared, which makes a rescan harmless.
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
        scan(folder, out);
    return out;
}

void FolderWatcher::folderLost(Folder& folder, std::vector<DeviceChange>& out)
{
    folder.watch = -1;
    // The prefix ends in a slash, and no further slash may follow it: losing /dev takes
    // /dev/ttyUSB0 but leaves /dev/serial/by-id/x to its own folder. For "." the prefix is empty
    // and the bare names match.
    const std::string prefix = joined(folder.path, "");
    for (auto it = present_.begin(); it != present_.end();) {
        // Copied, and the iterator moved on, because gone erases this element from the set.
        const std::string path = *it++;
        if (path.starts_with(prefix) && path.find('/', prefix.size()) == std::string::npos)
            gone(path, out);
    }
    watchFolder(folder, out);
}

// Watches the folder again if it is back (and reports what it holds), or else
// the nearest folder above it that exists, to hear of its return.
void FolderWatcher::watchFolder(Folder& folder, std::vector<DeviceChange>& out)
{
    std::error_code ec;
    if (fs::is_directory(folder.path, ec)) {
        folder.watch = ::inotify_add_watch(inotify_, folder.path.c_str(), kFolderEvents);
        if (folder.watch >= 0) {
            // Scanned after the watch is set, since devices may have been made in the new folder
            // before it was watched.
            scan(folder, out);
            return;
        }
    }
    // Made absolute so that a relative folder has parents to climb to. If /dev/serial/by-id and
    // /dev/serial are both gone, /dev is watched; once serial appears this runs again and watches
    // that, until by-id itself is back.
    fs::path above = fs::absolute(folder.path, ec);
    while (above.has_parent_path() && above != above.parent_path()) {
        above = above.parent_path();
        if (fs::is_directory(above, ec)) {
            const int watch = ::inotify_add_watch(inotify_, above.c_str(), kAncestorEvents);
            if (watch >= 0)
                ancestorWatches_.insert(watch);
            return;
        }
    }
}

void FolderWatcher::readInotify(std::vector<DeviceChange>& out)
{
    // Room for at least 16 events with the longest names; the alignment is needed for the cast to
    // inotify_event below.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    bool aboveChanged = false;
    bool overflow = false;
    for (ssize_t n; (n = ::read(inotify_, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            p += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW)
                overflow = true;
            // Only noted here and acted on after all events are read, so a burst in the ancestor
            // leads to one new attempt per lost folder.
            if (ancestorWatches_.contains(event->wd))
                aboveChanged = true;
            for (Folder& folder : folders_) {
                if (folder.watch != event->wd)
                    continue;
                if (event->mask & (IN_IGNORED | IN_MOVE_SELF)) {
                    // A watch follows a renamed folder to its new name, so it is removed by hand.
                    // The IN_IGNORED this causes carries the old number, which no longer belongs
                    // to the folder.
                    if (event->mask & IN_MOVE_SELF)
                        ::inotify_rm_watch(inotify_, folder.watch);
                    folderLost(folder, out);
                    continue;
                }
                const std::string name = event->len ? event->name : "";
                // The overflow event has the watch number -1, just like a lost folder, but carries
                // no name and so ends here.
                if (name.empty() || !matches(folder, name))
                    continue;
                if (event->mask & (IN_CREATE | IN_MOVED_TO))
                    appeared(joined(folder.path, name), out);
                else if (event->mask & (IN_DELETE | IN_MOVED_FROM))
                    gone(joined(folder.path, name), out);
            }
        }
    }
    for (Folder& folder : folders_) {
        if (folder.watch < 0 && aboveChanged)
            watchFolder(folder, out);
        if (overflow && folder.watch >= 0) {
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
                // /dev/ttyUSB0 is compared as "/dev" and "ttyUSB0", so only nodes directly in a
                // watched folder count.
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

// inotify is read first; what udev then repeats is dropped by present_.
std::vector<DeviceChange> FolderWatcher::take()
{
    std::vector<DeviceChange> out;
    readInotify(out);
    if (monitor_)
        readUdev(out);
    return out;
}

} // namespace qvlk::cli
