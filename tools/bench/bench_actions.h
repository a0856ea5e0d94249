#pragma once
// The actions the benchmark times, and a serial device that counts the bytes
// it carries.

#include "platform/serial_device.h"
#include "serial/link.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace qvlk::bench {

struct LineCounts {
    std::size_t written = 0;  // bytes the line took from the tool
    std::size_t received = 0; // bytes the module sent, read or thrown away
};

// Opens the named device as the tool does, behind a counter of its bytes.
OpenResult openCounted(const std::string& name, LineCounts& counts);

struct BenchAction {
    const char* name;
    std::function<bool(SerialLink&)> run; // true when the action succeeded
};
const std::vector<BenchAction>& benchActions();

} // namespace qvlk::bench
