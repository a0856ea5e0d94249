/*
 * Opens the watcher for a set of globs and turns a refusal into the sentence the user reads.
 * openWatcher() hands on a watcher as it is; a refusal goes through refusalText(), which puts the
 * glob, if there is one, before the reason whyText() picks.
 */
#include "cli/watch/watch_devices.h"

namespace qvlk::cli {
namespace {

std::string whyText(const WatchRefusal& r)
{
    switch (r.problem) {
    case WatchProblem::WildcardInFolder:
        return "a wildcard may stand only in the file name; give one --port per folder";
    case WatchProblem::NoFileName: return "give a file name or a glob after the folder";
    case WatchProblem::NotAFolder: return r.path + " is not a folder, so nothing can appear in it";
    case WatchProblem::LinkToNothing: return r.path + " is a link to nothing, so nothing can appear in it";
    case WatchProblem::FolderUnreadable: return "cannot read the folder " + r.path + ": " + r.error;
    case WatchProblem::CannotLookFor: return "cannot look for " + r.path + ": " + r.error;
    case WatchProblem::NoFirstFolder:
        return "there is no folder " + r.path + " in the current folder " + r.currentFolder +
               "; a relative glob is waited for only below a folder that exists";
    case WatchProblem::NoWatch: return "cannot watch for devices: " + r.error;
    case WatchProblem::NotAPortName: return "give a port's name or a glob of names, e.g. COM3 or COM*";
    case WatchProblem::ListUnreadable: return "cannot read the list of serial ports: " + r.error;
    }
    // Reached only by a problem the switch has no case for: the refusal's own error text then
    // stands alone.
    return r.error;
}

} // namespace

std::string refusalText(const WatchRefusal& refusal)
{
    const std::string why = whyText(refusal);
    // Glob "x/" with NoFileName gives "--port x/: give a file name or a glob after the folder".
    return refusal.glob.empty() ? why : "--port " + refusal.glob + ": " + why;
}

std::variant<std::unique_ptr<DeviceWatcher>, std::string> openWatcher(const std::vector<std::string>& globs)
{
    auto opened = openDeviceWatcher(globs);
    if (const auto* refusal = std::get_if<WatchRefusal>(&opened))
        return refusalText(*refusal);
    // A unique_ptr cannot be copied, so it is moved out, and opened is not const.
    return std::move(std::get<std::unique_ptr<DeviceWatcher>>(opened));
}

} // namespace qvlk::cli
