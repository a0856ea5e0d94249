/*
 * Compares each reading of the port list with the names kept in present_ and reports the
 * differences as devices gone or appeared. openPolledPorts checks the globs and tries the source
 * once before it builds a watcher. Nothing here waits by itself: a change is seen only when
 * present() or take() is called.
 */
#include "platform/polled_port_watcher.h"

#include "platform/natural_order.h"
#include "platform/port_name.h"

#include <algorithm>

namespace qvlk {
namespace {

constexpr std::chrono::milliseconds kPollInterval{500};

// The prefix \\.\ names the same port: COM12 and \\.\COM12 match alike.
std::string patternOf(const std::string& glob)
{
    const std::string prefix = "\\\\.\\";
    return glob.starts_with(prefix) ? glob.substr(prefix.size()) : glob;
}

} // namespace

PolledPortWatcher::PolledPortWatcher(std::vector<std::string> globs, PortListSource source,
                                     std::chrono::milliseconds interval)
    : globs_(std::move(globs)), source_(std::move(source)), interval_(interval)
{}

// The first call finds present_ empty and so reports every matching port; take() shares that set
// and does not report them again.
std::vector<DeviceChange> PolledPortWatcher::present() { return take(); }

std::vector<DeviceChange> PolledPortWatcher::take()
{
    std::vector<DeviceChange> out;
    const auto listed = source_();
    const auto* ports = std::get_if<std::vector<SystemPort>>(&listed);
    // A list that could not be read this time tells of no change: taking it
    // for empty would count every device as gone and configure it again.
    if (!ports)
        return out;
    std::vector<std::string> now;
    for (const SystemPort& port : *ports)
        if (std::any_of(globs_.begin(), globs_.end(),
                        [&](const std::string& glob) { return portNameMatches(patternOf(glob), port.name); }))
            now.push_back(port.name);
    // Sorting brings equal names together, which unique needs, and makes new ports come out as
    // COM2, then COM10.
    std::sort(now.begin(), now.end(), naturalLess);
    now.erase(std::unique(now.begin(), now.end()), now.end());
    // Departures are reported before arrivals: with COM3 and COM5 known and COM5 and COM10 listed,
    // out gets COM3 gone, then COM10 appeared.
    for (auto it = present_.begin(); it != present_.end();) {
        if (std::find(now.begin(), now.end(), *it) == now.end()) {
            out.push_back({*it, false});
            it = present_.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::string& name : now)
        if (present_.insert(name).second)
            out.push_back({name, true});
    return out;
}

OpenedWatcher openPolledPorts(const std::vector<std::string>& globs, PortListSource source)
{
    WatchRefusal refusal;
    for (const std::string& glob : globs) {
        const std::string pattern = patternOf(glob);
        // Checked after the prefix is cut, so \\.\COM* passes while /dev/ttyS* is refused for its
        // slashes.
        if (pattern.empty() || pattern.find_first_of("\\/:") != std::string::npos) {
            refusal.problem = WatchProblem::NotAPortName;
            refusal.glob = glob;
            return refusal;
        }
    }
    // Only the error matters here; the ports read are dropped, and present() reads the list
    // afresh.
    const auto listed = source();
    if (const auto* why = std::get_if<std::string>(&listed)) {
        refusal.problem = WatchProblem::ListUnreadable;
        refusal.error = *why;
        return refusal;
    }
    return std::unique_ptr<DeviceWatcher>(std::make_unique<PolledPortWatcher>(globs, std::move(source), kPollInterval));
}

} // namespace qvlk
