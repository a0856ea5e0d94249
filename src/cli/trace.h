#pragma once
// --trace: every frame written and every reply read, with its time since the
// run began, on stderr. A decorator around the opened device, so that the link
// and the exchanges stay as they are.

#include "platform/serial_device.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

namespace qvlk::cli {

// Shared by the threads of a run: one line at a time.
class TraceLog {
public:
    explicit TraceLog(std::ostream& out);
    void line(const std::string& port, const std::string& text);

private:
    std::ostream& out_;
    std::mutex mutex_;
    std::chrono::steady_clock::time_point start_;
};

class TracingDevice final : public SerialDevice {
public:
    TracingDevice(std::unique_ptr<SerialDevice> inner, TraceLog& log, std::string port);

    bool write(std::span<const std::uint8_t> bytes) override;
    std::optional<std::size_t> bytesWaiting() override;
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override;
    bool discardInput() override;

private:
    std::unique_ptr<SerialDevice> inner_;
    TraceLog& log_;
    std::string port_;
};

} // namespace qvlk::cli
