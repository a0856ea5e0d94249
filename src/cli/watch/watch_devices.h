#pragma once
// The devices a watch is for: the system's watcher of the ports its globs
// match (platform/device_watcher.h), and why a glob is refused in the words
// the user reads.

#include "platform/device_watcher.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace qvlk::cli {

// The refusal as the user reads it, "--port GLOB: why" for a glob's.
std::string refusalText(const WatchRefusal& refusal);

// This system's watcher, or its refusal in words.
std::variant<std::unique_ptr<DeviceWatcher>, std::string> openWatcher(const std::vector<std::string>& globs);

} // namespace qvlk::cli
