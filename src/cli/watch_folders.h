#pragma once
// The Linux watcher: inotify on each folder the globs name (one watch per
// folder), and where the folder is /dev, udev's monitor as well, whose events
// come once udev has set the node's owner and mode. Nothing is polled: the
// loop waits on fds().

#include "cli/watch_devices.h"

#include <set>
#include <string>
#include <vector>

struct udev;
struct udev_monitor;

namespace qvlk::cli {

class FolderWatcher final : public DeviceWatcher {
public:
    FolderWatcher() = default;
    ~FolderWatcher() override;
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // See DeviceWatcher::open.
    static std::variant<std::unique_ptr<DeviceWatcher>, std::string> open(const std::vector<std::string>& globs);

    std::vector<int> fds() const override;
    std::vector<DeviceChange> present() override;
    std::vector<DeviceChange> take() override;

private:
    struct Folder {
        std::string path;
        std::vector<std::string> patterns; // file-name globs within it
        int watch = -1;                    // -1 while the folder is gone
    };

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
