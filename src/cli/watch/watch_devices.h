#pragma once
// The devices a watch is for: the ports its globs match, as they come and go.
// On Linux the folders the globs name are watched (watch_folders.h); on
// Windows the registry's list of ports is polled (watch_polled.h).

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qvlk::cli {

struct DeviceChange {
    std::string path;
    bool present = false; // appeared, or gone
};

class DeviceWatcher {
public:
    // This system's watcher. Refused with a message when a glob cannot be
    // watched (on Linux: a wildcard in its folder part, a folder no device
    // could ever appear in; on Windows: a path, or a list that cannot be read).
    static std::variant<std::unique_ptr<DeviceWatcher>, std::string> open(const std::vector<std::string>& globs);
    DeviceWatcher() = default;
    virtual ~DeviceWatcher() = default;
    DeviceWatcher(const DeviceWatcher&) = delete;
    DeviceWatcher& operator=(const DeviceWatcher&) = delete;

    // To wait on for POLLIN, then take() what changed; none for a watcher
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

} // namespace qvlk::cli
