#pragma once
// The serial devices that globs match, as they come and go. On Linux the
// folders the globs name are watched (inotify and udev); on Windows the
// registry's list of ports is polled (polled_port_watcher.h). Why a glob
// cannot be watched comes back as facts, for the caller to put in words.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qvlk {

struct DeviceChange {
    std::string path;
    bool present = false; // appeared, or gone
};

class DeviceWatcher {
public:
    DeviceWatcher() = default;
    virtual ~DeviceWatcher() = default;
    DeviceWatcher(const DeviceWatcher&) = delete;
    DeviceWatcher& operator=(const DeviceWatcher&) = delete;

    // To wait on for input, then take() what changed; none for a watcher
    // that is asked at its pollInterval instead.
    virtual std::vector<int> fds() const { return {}; }
    virtual std::optional<std::chrono::milliseconds> pollInterval() const { return std::nullopt; }
    // The ports present at start, as appearances, in order of name.
    virtual std::vector<DeviceChange> present() = 0;
    // What changed since the last call, in the order it happened. Never blocks.
    virtual std::vector<DeviceChange> take() = 0;
    // The folders a glob names that are not there yet, to be waited for.
    virtual std::vector<std::string> waitingFor() const { return {}; }
};

enum class WatchProblem {
    WildcardInFolder, // the glob's folder part holds a wildcard
    NoFileName,       // the glob ends with its folder
    NotAFolder,       // path, on the way to the glob's folder, is something else
    LinkToNothing,    // path, on the way to the glob's folder, is a link to nothing
    FolderUnreadable, // the folder path cannot be read (error)
    CannotLookFor,    // path could not be looked for (error)
    NoFirstFolder,    // a relative glob's first folder, path, is not in the current folder
    NoWatch,          // the system gave no way to watch at all (error)
    NotAPortName,     // the glob is a path, not a port's name or a glob of names
    ListUnreadable,   // the system's list of ports could not be read (error)
};

struct WatchRefusal {
    WatchProblem problem = WatchProblem::NoWatch;
    std::string glob;          // the one refused; empty when the problem is no one glob's
    std::string path;          // the folder or name the problem is with
    std::string error;         // the system's own words for its error
    std::string currentFolder; // for NoFirstFolder
};

using OpenedWatcher = std::variant<std::unique_ptr<DeviceWatcher>, WatchRefusal>;

// This system's watcher. Refused when a glob cannot be watched (on Linux: a
// wildcard in its folder part, a folder no device could ever appear in; on
// Windows: a path, or a list that cannot be read).
OpenedWatcher openDeviceWatcher(const std::vector<std::string>& globs);

} // namespace qvlk
