#pragma once
// One open serial device. The backends (termios, Windows) implement it; tests
// put an in-memory module or a pseudo-terminal behind it.

#include <chrono>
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

    // Every operation returns a failure (false or nullopt) only when the line
    // itself is gone or failing: the device was removed, hung up or gave an I/O
    // error. A silent module is no failure.

    // Writes all bytes synchronously, before returning, waiting at most
    // writeLimit(bytes.size()) for the line to take them. False when the line
    // failed or did not take every byte in time.
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    // How many received bytes are waiting, without waiting for more (clears any
    // line-error state on the way).
    virtual std::optional<std::size_t> bytesWaiting() = 0;
    // Reads up to buffer.size() bytes that are already waiting; the count.
    virtual std::optional<std::size_t> read(std::span<std::uint8_t> buffer) = 0;
    // Throws away everything received so far.
    virtual bool discardInput() = 0;
};

// The longest a write of byteCount bytes may wait for the line: three times
// their time on the wire at 9600 bit/s (ten bits a byte), plus 100 ms for the
// driver and the adapter. A line that takes longer is stalled.
constexpr std::chrono::milliseconds writeLimit(std::size_t byteCount)
{
    return std::chrono::milliseconds(byteCount * 3 * 10 * 1000 / 9600 + 1 + 100);
}

enum class OpenStatus {
    Opened,
    CannotOpen,      // absent, or held by another program
    CannotConfigure, // the line settings could not be applied; the device was closed
};

struct OpenResult {
    OpenStatus status = OpenStatus::CannotOpen;
    std::unique_ptr<SerialDevice> device; // set only when status is Opened
    // Why a CannotOpen failed: the system's error code (errno; GetLastError on
    // Windows), 0 when none is known. A lock held by another program is EWOULDBLOCK.
    int error = 0;
};

// Opens the named device exclusively and applies the fixed line settings:
// 9600 bit/s, 8N1, binary, no parity checking, no handshake, DTR and RTS inactive.
OpenResult openSerialDevice(const std::string& name);

} // namespace qvlk
