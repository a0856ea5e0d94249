#include "platform/serial_device.h"

#include "platform/line_at_close.h"
#include "platform/windows_api.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace qvlk {
namespace {

// What counts as a failed line. Every call below is made on a handle this
// program opened, with arguments that are always valid, and the port never
// aborts transfers on a line error (fAbortOnError is off). So when WriteFile,
// ClearCommError, ReadFile or PurgeComm fail, the driver has given the port
// up: an adapter pulled out answers ERROR_BAD_COMMAND, ERROR_ACCESS_DENIED,
// ERROR_DEVICE_NOT_CONNECTED or ERROR_GEN_FAILURE, a port torn down under a
// pending transfer ERROR_OPERATION_ABORTED, and Wine, for a terminal that hung
// up, ERROR_NOT_READY (its ReadFile then gives 0 bytes, its PurgeComm still
// succeeds, but ClearCommError fails first). None of these goes away by asking
// again, so any failure is a line failure and the link closes the device. Line
// errors (framing, parity, overrun), which ClearCommError reports and clears,
// are no failure: the module's answer is judged by its bytes.

// A read only takes what is already waiting and a write gives up after its
// bound (see writeLimit); the bound is set for each length written.
COMMTIMEOUTS timeoutsFor(std::size_t writeBytes)
{
    COMMTIMEOUTS t{};
    // MAXDWORD with both read totals zero: ReadFile returns at once with
    // whatever is in the receive queue, even nothing.
    t.ReadIntervalTimeout = MAXDWORD;
    t.ReadTotalTimeoutMultiplier = 0;
    t.ReadTotalTimeoutConstant = 0;
    t.WriteTotalTimeoutMultiplier = 0;
    t.WriteTotalTimeoutConstant = static_cast<DWORD>(writeLimit(writeBytes).count());
    return t;
}

// The length the time-outs are first set for: a command frame.
constexpr std::size_t kFrameBytes = 4;

class WindowsSerialDevice final : public SerialDevice {
public:
    WindowsSerialDevice(HANDLE handle, std::optional<DCB> found, std::optional<COMMTIMEOUTS> foundTimeouts)
        : handle_(handle), found_(found), foundTimeouts_(foundTimeouts)
    {}
    ~WindowsSerialDevice() override
    {
        // The port goes back as it was found, but for DTR and RTS, which stay
        // inactive. A port that is gone refuses this, which is harmless.
        if (found_) {
            DCB state = stateAtClose(*found_);
            SetCommState(handle_, &state);
        }
        if (foundTimeouts_)
            SetCommTimeouts(handle_, &*foundTimeouts_);
        CloseHandle(handle_);
    }

    WindowsSerialDevice(const WindowsSerialDevice&) = delete;
    WindowsSerialDevice& operator=(const WindowsSerialDevice&) = delete;

    bool write(std::span<const std::uint8_t> bytes) override
    {
        if (bytes.size() > std::numeric_limits<DWORD>::max())
            return false;
        if (bytes.size() != timeoutBytes_) {
            COMMTIMEOUTS t = timeoutsFor(bytes.size());
            if (!SetCommTimeouts(handle_, &t))
                return false;
            timeoutBytes_ = bytes.size();
        }
        // A write that runs into its time-out still returns TRUE, with fewer
        // bytes written: that is a stalled line too.
        DWORD written = 0;
        return WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size();
    }

    std::optional<std::size_t> bytesWaiting() override
    {
        // Also clears the line-error state, which nobody looks at.
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(handle_, &errors, &status))
            return std::nullopt;
        return static_cast<std::size_t>(status.cbInQue);
    }

    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override
    {
        const auto want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), std::numeric_limits<DWORD>::max()));
        DWORD got = 0;
        if (!ReadFile(handle_, buffer.data(), want, &got, nullptr))
            return std::nullopt;
        return got;
    }

    bool discardInput() override { return PurgeComm(handle_, PURGE_RXCLEAR) != 0; }

private:
    HANDLE handle_;
    std::optional<DCB> found_;
    std::optional<COMMTIMEOUTS> foundTimeouts_;
    std::size_t timeoutBytes_ = kFrameBytes; // the length the write time-out is set for
};

void applyLineSettings(DCB& dcb)
{
    dcb.BaudRate = CBR_9600;
    // The whole switch word comes down to binary mode alone.
    dcb.fBinary = 1;
    dcb.fParity = 0;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = 0;
    dcb.fTXContinueOnXoff = 0;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = 0;
    dcb.fDummy2 = 0;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
}

} // namespace

DCB stateAtClose(const DCB& found)
{
    DCB state = found;
    state.fDtrControl = DTR_CONTROL_DISABLE;
    state.fRtsControl = RTS_CONTROL_DISABLE;
    return state;
}

OpenResult openSerialDevice(const std::string& name)
{
    OpenResult result;

    // No sharing: a port another program holds fails here.
    const HANDLE handle =
        CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        result.status = OpenStatus::CannotOpen;
        result.error = static_cast<int>(GetLastError());
        return result;
    }

    // Whatever this does not fill in stays zero and is then applied as such.
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    std::optional<DCB> found;
    if (GetCommState(handle, &dcb))
        found = dcb;
    std::optional<COMMTIMEOUTS> foundTimeouts;
    if (COMMTIMEOUTS t{}; GetCommTimeouts(handle, &t))
        foundTimeouts = t;
    applyLineSettings(dcb);
    // Without its time-outs a write could wait for ever on a stalled line and
    // a read on an empty queue could block, so they belong to the settings.
    COMMTIMEOUTS timeouts = timeoutsFor(kFrameBytes);
    if (!SetCommState(handle, &dcb) || !SetCommTimeouts(handle, &timeouts)) {
        CloseHandle(handle);
        result.status = OpenStatus::CannotConfigure;
        return result;
    }

    result.status = OpenStatus::Opened;
    result.device = std::make_unique<WindowsSerialDevice>(handle, found, foundTimeouts);
    return result;
}

} // namespace qvlk
