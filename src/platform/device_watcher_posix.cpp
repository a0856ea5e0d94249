#include "platform/device_watcher.h"

#include "platform/folder_watcher_posix.h"

namespace qvlk {

OpenedWatcher openDeviceWatcher(const std::vector<std::string>& globs) { return FolderWatcher::open(globs); }

} // namespace qvlk
