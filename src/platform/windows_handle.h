#pragma once
// A handle of this program's own, closed when it goes. Windows only.

#include "platform/windows_api.h"

namespace qvlk {

class OwnHandle {
public:
    explicit OwnHandle(HANDLE handle) : handle_(handle) {}
    ~OwnHandle()
    {
        if (valid())
            CloseHandle(handle_);
    }
    OwnHandle(const OwnHandle&) = delete;
    OwnHandle& operator=(const OwnHandle&) = delete;

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    // The close's own error counts: a file system may report a failed write
    // only there. ERROR_SUCCESS, or that error.
    DWORD close()
    {
        const BOOL closed = CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed ? ERROR_SUCCESS : GetLastError();
    }

private:
    HANDLE handle_;
};

} // namespace qvlk
