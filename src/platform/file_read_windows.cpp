/*
 * Reads a file, a pipe or standard input whole into one string, or returns the reason it could
 * not. Both entry points get a handle and pass it to one loop, which reads to the end or until the
 * limit is passed. Only a handle opened by path has its type checked first.
 */
#include "platform/file_read.h"

#include "platform/windows_handle.h"
#include "platform/windows_text.h"

#include <optional>

namespace qvlk {
namespace {

FileReadFailure refused(std::string why) { return FileReadFailure{FileReadFailure::Reason::Refused, std::move(why)}; }

std::variant<std::string, FileReadFailure> readAll(HANDLE handle, std::size_t limit)
{
    std::string text;
    char buffer[65536];
    while (true) {
        DWORD got = 0;
        if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
            const DWORD error = GetLastError();
            // The writing end of a pipe closed: that is its end.
            if (error == ERROR_BROKEN_PIPE)
                return text;
            return refused(systemErrorText(error));
        }
        if (got == 0)
            return text;
        // Checked before appending, so text never exceeds limit: with a limit of 10 and 8 bytes
        // held, 2 more are kept, 3 more fail.
        if (text.size() + got > limit)
            return FileReadFailure{FileReadFailure::Reason::TooLarge, {}};
        text.append(buffer, got);
    }
}

} // namespace

std::variant<std::string, FileReadFailure> readStandardInput(std::size_t limit)
{
    // Borrowed from the process, so it is not put in an OwnHandle and stays open.
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == INVALID_HANDLE_VALUE || input == nullptr)
        return refused("this program has no standard input");
    return readAll(input, limit);
}

std::variant<std::string, FileReadFailure> readFileWhole(const std::string& path, std::size_t limit,
                                                         std::chrono::milliseconds /*otherEnd*/)
{
    const std::optional<std::wstring> wide = wideFromUtf8(path);
    if (!wide)
        return refused("the name is not valid UTF-8");
    OwnHandle file(CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        // Saved before GetFileAttributesW, which may overwrite it.
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(wide->c_str());
        // CreateFileW without FILE_FLAG_BACKUP_SEMANTICS fails on a folder with a bare access
        // error; the attributes give the clearer reason.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return refused("not a regular file or a pipe");
        return refused(systemErrorText(error));
    }
    const DWORD type = GetFileType(file.get());
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE)
        return refused("not a regular file or a pipe");
    return readAll(file.get(), limit);
}

} // namespace qvlk
