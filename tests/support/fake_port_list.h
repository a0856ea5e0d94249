#pragma once
// The system's list of ports as a test has it from one moment to the next,
// for a watcher that polls the list.

#include "platform/polled_port_watcher.h"

#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace qvlk::test {

using PortList = std::variant<std::vector<SystemPort>, std::string>;

class FakePortList {
public:
    void set(PortList list)
    {
        const std::lock_guard lock(mutex_);
        list_ = std::move(list);
    }
    void setNames(const std::vector<std::string>& names)
    {
        std::vector<SystemPort> ports;
        ports.reserve(names.size());
        for (const std::string& name : names)
            ports.push_back({name, "\\Device\\Serial-" + name});
        set(ports);
    }
    PortListSource source()
    {
        return [this] {
            const std::lock_guard lock(mutex_);
            return list_;
        };
    }

private:
    std::mutex mutex_;
    PortList list_ = std::vector<SystemPort>{};
};

} // namespace qvlk::test
