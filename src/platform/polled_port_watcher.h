#pragma once
// A watcher that asks for the system's list of ports at an interval: a name
// that comes into the list is a device that appeared, one that leaves it has
// gone. Windows tells of no change in HARDWARE\DEVICEMAP\SERIALCOMM that a
// console program could wait on, so the list is read every 500 ms there.

#include "platform/device_watcher.h"
#include "platform/serial_ports.h"

#include <functional>
#include <set>

namespace qvlk {

// The list, or why it could not be read.
using PortListSource = std::function<std::variant<std::vector<SystemPort>, std::string>()>;

class PolledPortWatcher final : public DeviceWatcher {
public:
    // globs are matched against each listed name as Windows matches names.
    PolledPortWatcher(std::vector<std::string> globs, PortListSource source, std::chrono::milliseconds interval);

    std::optional<std::chrono::milliseconds> pollInterval() const override { return interval_; }
    std::vector<DeviceChange> present() override;
    std::vector<DeviceChange> take() override;

private:
    std::vector<std::string> globs_;
    PortListSource source_;
    std::chrono::milliseconds interval_;
    std::set<std::string> present_;
};

// The list, polled every 500 ms. Refused when a glob is a path rather than a
// port's name (NotAPortName), or when the list cannot be read (ListUnreadable).
OpenedWatcher openPolledPorts(const std::vector<std::string>& globs, PortListSource source);

} // namespace qvlk
