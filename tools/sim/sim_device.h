#pragma once
// An in-memory serial device with a ModuleSim behind it: what the tool writes
// reaches the module at once and its answer waits in the receive queue.

#include "platform/serial_device.h"
#include "sim/module_sim.h"

#include <deque>
#include <memory>
#include <vector>

namespace qvlk::sim {

class SimDevice final : public SerialDevice {
public:
    // The module is shared so that a test can look at it after the link owns the device.
    explicit SimDevice(std::shared_ptr<ModuleSim> module);

    bool write(std::span<const std::uint8_t> bytes) override;
    std::optional<std::size_t> bytesWaiting() override;
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override;
    bool discardInput() override;

    // Puts bytes into the receive queue as if the line had brought them.
    void inject(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> written() const { return written_; }

    // The line goes at the nth call (1: the next one) of one operation: that
    // call and every later one of any kind report a failed line, and a failed
    // write reaches no module.
    enum class Operation { Write, BytesWaiting, Read, Discard };
    void failAt(Operation operation, int nth);

private:
    bool gone(Operation operation);

    Operation failing_ = Operation::Write;
    int callsLeft_ = -1; // -1: the line never fails
    std::shared_ptr<ModuleSim> module_;
    std::deque<std::uint8_t> rx_;
    std::vector<std::uint8_t> written_;
};

} // namespace qvlk::sim
