#include "platform/serial_device.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <limits>

namespace qvlk {
namespace {

class WindowsSerialDevice final : public SerialDevice {
public:
    explicit WindowsSerialDevice(HANDLE handle) : handle_(handle) {}
    ~WindowsSerialDevice() override { CloseHandle(handle_); }

    WindowsSerialDevice(const WindowsSerialDevice&) = delete;
    WindowsSerialDevice& operator=(const WindowsSerialDevice&) = delete;

    bool write(std::span<const std::uint8_t> bytes) override
    {
        DWORD written = 0;
        return WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
            && written == bytes.size();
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
        const auto want = static_cast<DWORD>(
            std::min<std::size_t>(buffer.size(), std::numeric_limits<DWORD>::max()));
        DWORD got = 0;
        if (!ReadFile(handle_, buffer.data(), want, &got, nullptr))
            return std::nullopt;
        return got;
    }

    bool discardInput() override { return PurgeComm(handle_, PURGE_RXCLEAR) != 0; }

private:
    HANDLE handle_;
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

OpenResult openSerialDevice(const std::string& name)
{
    OpenResult result;

    // No sharing: a port another program holds fails here.
    const HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        result.status = OpenStatus::CannotOpen;
        return result;
    }

    // Whatever this does not fill in stays zero and is then applied as such.
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    GetCommState(handle, &dcb);
    applyLineSettings(dcb);
    if (!SetCommState(handle, &dcb)) {
        CloseHandle(handle);
        result.status = OpenStatus::CannotConfigure;
        return result;
    }

    result.status = OpenStatus::Opened;
    result.device = std::make_unique<WindowsSerialDevice>(handle);
    return result;
}

} // namespace qvlk
