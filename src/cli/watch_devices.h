#pragma once
// The devices a watch is for: the paths its globs match, as they come and go.
// inotify on each folder the globs name (one watch per folder), and where the
// folder is /dev, udev's monitor as well, whose events come once udev has set
// the node's owner and mode. Nothing is polled: the loop waits on fds().

#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

struct udev;
struct udev_monitor;

namespace qvlk::cli {

struct DeviceChange {
    std::string path;
    bool present = false; // appeared, or gone
};

class DeviceWatcher {
public:
    // Refused with a message when a glob has a wildcard in its folder part or
    // names a folder that does not exist.
    static std::variant<std::unique_ptr<DeviceWatcher>, std::string> open(const std::vector<std::string>& globs);
    ~DeviceWatcher();
    DeviceWatcher(const DeviceWatcher&) = delete;
    DeviceWatcher& operator=(const DeviceWatcher&) = delete;

    // To wait on for POLLIN; then take() what changed.
    std::vector<int> fds() const;
    // The paths present at start, as appearances, by name within each folder.
    std::vector<DeviceChange> present();
    // What changed since the last call, in the order it happened. Never blocks.
    std::vector<DeviceChange> take();

private:
    struct Folder {
        std::string path;
        std::vector<std::string> patterns; // file-name globs within it
        int watch = -1;                    // -1 while the folder is gone
    };

    DeviceWatcher() = default;
    bool matches(const Folder& folder, const std::string& name) const;
    void appeared(const std::string& path, std::vector<DeviceChange>& out);
    void gone(const std::string& path, std::vector<DeviceChange>& out);
    void scan(Folder& folder, std::vector<DeviceChange>& out);
    void folderLost(Folder& folder, std::vector<DeviceChange>& out);
    void watchFolder(Folder& folder, std::vector<DeviceChange>& out);
    void readInotify(std::vector<DeviceChange>& out);
    void readUdev(std::vector<DeviceChange>& out);

    int inotify_ = -1;
    std::vector<Folder> folders_;
    // Watches on the nearest existing folder above a folder that went away
    // (/dev/serial goes when its last adapter is pulled out).
    std::set<int> ancestorWatches_;
    std::set<std::string> present_;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
};

} // namespace qvlk::cli
