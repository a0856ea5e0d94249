#pragma once
// The Linux watcher: inotify on each folder the globs name (one watch per
// folder), and where the folder is /dev, udev's monitor as well, whose events
// come once udev has set the node's owner and mode. A folder that is not there
// (/dev/serial/by-id before the first adapter, after the last) is waited for
// through the nearest folder above it that is, a step down as each part comes
// and back up as parts go. Nothing is polled: the loop waits on fds().

#include "platform/device_watcher.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

struct inotify_event;
struct udev;
struct udev_monitor;

namespace qvlk {

class FolderWatcher final : public DeviceWatcher {
public:
    FolderWatcher() = default;
    ~FolderWatcher() override;
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // See openDeviceWatcher.
    static OpenedWatcher open(const std::vector<std::string>& globs);

    std::vector<int> fds() const override;
    std::vector<DeviceChange> present() override;
    std::vector<DeviceChange> take() override;
    std::vector<std::string> waitingFor() const override;

private:
    struct Folder {
        std::string path;
        std::string glob;                  // the first that named it, for messages
        std::vector<std::string> patterns; // file-name globs within it
        int watch = -1;                    // -1 while the folder is not there
        // While it is not: the watch on the nearest folder above that is, and
        // the name in that folder on the way down to it.
        int above = -1;
        std::string next;
    };

    std::optional<WatchRefusal> add(const std::string& glob);
    void listenToUdev();
    bool matches(const Folder& folder, const std::string& name) const;
    void appeared(const std::string& path, std::vector<DeviceChange>& out);
    void gone(const std::string& path, std::vector<DeviceChange>& out);
    void scan(Folder& folder, std::vector<DeviceChange>& out);
    void folderLost(Folder& folder, std::vector<DeviceChange>& out);
    std::optional<WatchRefusal> attach(Folder& folder, std::vector<DeviceChange>* out);
    void waitAbove(Folder& folder, int watch, const std::string& next);
    void release(int watch);
    bool folderEvent(Folder& folder, const inotify_event& event, std::vector<DeviceChange>& out);
    void readInotify(std::vector<DeviceChange>& out);
    void readUdev(std::vector<DeviceChange>& out);

    int inotify_ = -1;
    std::vector<Folder> folders_;
    std::set<std::string> present_;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
};

} // namespace qvlk
