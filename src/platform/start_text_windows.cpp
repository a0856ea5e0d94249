#include "platform/start_text.h"

#include "platform/windows_text.h"

#include "platform/windows_api.h"

namespace qvlk {
namespace {

// The console of the program that started this one (cmd.exe, PowerShell),
// opened once: a program built for windows gets none of its own.
HANDLE parentConsole()
{
    static const HANDLE console = [] {
        if (!AttachConsole(ATTACH_PARENT_PROCESS))
            return INVALID_HANDLE_VALUE;
        return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }();
    return console;
}

// Where a stream's text goes: the handle the program was given (output
// redirected to a file or a pipe), else the starting console; nothing when
// there is neither.
HANDLE streamHandle(DWORD which)
{
    const HANDLE given = GetStdHandle(which);
    if (given != nullptr && given != INVALID_HANDLE_VALUE)
        return given;
    const HANDLE console = parentConsole();
    return console == INVALID_HANDLE_VALUE ? nullptr : console;
}

// A console takes characters, a file or a pipe the UTF-8 bytes.
bool writeText(HANDLE handle, const std::string& text)
{
    DWORD mode = 0;
    DWORD done = 0;
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = wideShowingFaults(text);
        return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr) != 0;
    }
    return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) != 0;
}

} // namespace

void showStartText(const std::string& text, bool refusal)
{
    if (const HANDLE handle = streamHandle(refusal ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE))
        if (writeText(handle, text))
            return;
    // Started from Explorer or a shortcut: nobody would see a stream.
    MessageBoxW(nullptr, wideShowingFaults(text).c_str(), L"qvlk-setup",
                MB_OK | (refusal ? MB_ICONERROR : MB_ICONINFORMATION));
}

void writeLogLine(const std::string& line)
{
    if (const HANDLE handle = streamHandle(STD_ERROR_HANDLE))
        writeText(handle, line + "\n");
}

} // namespace qvlk
