/*
 * Turns a path into an open handle and drains it into one string, or returns the reason it could
 * not. Standard input goes to the read loop without a type check, while a named path is converted
 * to UTF-16, opened and admitted only as a disk file or a pipe. The first failure ends the call,
 * and bytes already gathered are dropped with it.
 */
#include "platform/file_read.h"

#include "platform/windows_handle.h"
#include "platform/windows_text.h"

#include <optional>

namespace qvlk {
namespace {

FileReadFailure cannotRead(const std::string& path, const std::string& why)
{
    return FileReadFailure{"cannot read " + path + ": " + why};
}

std::string sizeText(std::size_t bytes)
{
    constexpr std::size_t kMiB = std::size_t{1024} * 1024;
    // Whole multiples of 1 MiB are shown as such: 2097152 gives "2 MiB", 1500 gives "1500 bytes".
    return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

std::variant<std::string, FileReadFailure> readAll(const std::string& path, HANDLE handle, std::size_t limit)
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
            return cannotRead(path, systemErrorText(error));
        }
        if (got == 0)
            return text;
        // Checked before appending, so the text never outgrows the limit; a file of exactly limit
        // bytes still passes.
        if (text.size() + got > limit)
            return cannotRead(path, "larger than " + sizeText(limit));
        text.append(buffer, got);
    }
}

} // namespace

std::variant<std::string, FileReadFailure> readFileWhole(const std::string& path, std::size_t limit)
{
    if (path == "-") {
        const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        if (input == INVALID_HANDLE_VALUE || input == nullptr)
            return cannotRead(path, "this program has no standard input");
        return readAll(path, input, limit);
    }
    const std::optional<std::wstring> wide = wideFromUtf8(path);
    if (!wide)
        return cannotRead(path, "the name is not valid UTF-8");
    OwnHandle file(CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        // Saved first, because the attribute query below can overwrite the thread's last error.
        // That query tells a folder, which this open refuses, from other failures.
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(wide->c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return cannotRead(path, "not a regular file or a pipe");
        return cannotRead(path, systemErrorText(error));
    }
    const DWORD type = GetFileType(file.get());
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE)
        return cannotRead(path, "not a regular file or a pipe");
    return readAll(path, file.get(), limit);
}

} // namespace qvlk
