#pragma once
// One open serial device. The backends (termios, Windows) implement it; tests
// put an in-memory module or a pseudo-terminal behind it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace qvlk {

class SerialDevice {
public:
    virtual ~SerialDevice() = default; // closes the device

    // Writes all bytes in one synchronous write; the result is not reported.
    virtual void write(std::span<const std::uint8_t> bytes) = 0;
    // How many received bytes are waiting, without waiting for more (clears any
    // line-error state on the way). nullopt when the device cannot tell.
    virtual std::optional<std::size_t> bytesWaiting() = 0;
    // Reads up to buffer.size() bytes that are already waiting; returns the count.
    virtual std::size_t read(std::span<std::uint8_t> buffer) = 0;
    // Throws away everything received so far.
    virtual void discardInput() = 0;
};

enum class OpenStatus {
    Opened,
    CannotOpen,      // absent, or held by another program
    CannotConfigure, // the line settings could not be applied; the device was closed
};

struct OpenResult {
    OpenStatus status = OpenStatus::CannotOpen;
    std::unique_ptr<SerialDevice> device; // set only when status is Opened
};

// Opens the named device exclusively and applies the fixed line settings:
// 9600 bit/s, 8N1, binary, no parity checking, no handshake, DTR and RTS inactive.
OpenResult openSerialDevice(const std::string& name);

} // namespace qvlk
