#include "platform/file_replace.h"

#include "platform/device_names.h"
#include "platform/windows_handle.h"
#include "platform/windows_text.h"

#include <algorithm>
#include <random>

namespace qvlk {
namespace {

FileWriteFailure refused(std::string why)
{
    return FileWriteFailure{FileWriteFailure::Reason::Refused, std::move(why), {}};
}

// What the user can do about it, where the system's words do not say.
FileWriteFailure cannotWrite(DWORD code)
{
    std::string why = systemErrorText(code);
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
        why += "; another program has it open: close it there and try again";
    else if (code == ERROR_ACCESS_DENIED)
        why += " (it may be read-only, or open in another program)";
    return refused(std::move(why));
}

// ERROR_SUCCESS, or the error of the write that failed.
DWORD writeAll(HANDLE handle, const std::string& text)
{
    constexpr std::size_t kChunk = 1 << 20;
    for (std::size_t done = 0; done < text.size();) {
        const auto want = static_cast<DWORD>(std::min(kChunk, text.size() - done));
        DWORD written = 0;
        if (!WriteFile(handle, text.data() + done, want, &written, nullptr))
            return GetLastError();
        if (written == 0)
            return ERROR_WRITE_FAULT;
        done += written;
    }
    return ERROR_SUCCESS;
}

std::optional<FileWriteFailure> writeThrough(OwnHandle& target, const std::string& text)
{
    DWORD error = writeAll(target.get(), text);
    if (const DWORD closed = target.close(); error == ERROR_SUCCESS)
        error = closed;
    if (error != ERROR_SUCCESS)
        return cannotWrite(error);
    return std::nullopt;
}

// The temporary file's name: beside the target, so that the rename stays on
// its volume. "C:name" is a name in drive C's current folder.
std::wstring temporaryName(const std::wstring& target, unsigned number)
{
    std::size_t cut = target.find_last_of(L"\\/");
    if (cut == std::wstring::npos && target.size() >= 2 && target[1] == L':')
        cut = 1;
    const std::size_t nameStart = cut == std::wstring::npos ? 0 : cut + 1;
    return target.substr(0, nameStart) + L"." + target.substr(nameStart) + L"." + std::to_wstring(number) + L".tmp";
}

std::optional<FileWriteFailure> replaceWhole(const std::wstring& target, const std::string& text)
{
    std::random_device random;
    std::wstring temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = temporaryName(target, random());
        // CREATE_NEW: the name is ours alone, and nothing already under it is opened.
        created = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD error = created == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        if (error != ERROR_SUCCESS && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return cannotWrite(error);
    }
    if (created == INVALID_HANDLE_VALUE)
        return cannotWrite(ERROR_FILE_EXISTS);
    OwnHandle out(created);
    DWORD error = writeAll(out.get(), text);
    if (error == ERROR_SUCCESS && !FlushFileBuffers(out.get()))
        error = GetLastError();
    if (const DWORD closed = out.close(); error == ERROR_SUCCESS)
        error = closed;
    // WRITE_THROUGH: the rename is on the disk when the call returns.
    if (error == ERROR_SUCCESS &&
        !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error != ERROR_SUCCESS) {
        DeleteFileW(temporary.c_str());
        return cannotWrite(error);
    }
    return std::nullopt;
}

} // namespace

std::optional<FileWriteFailure> writeFileWhole(const std::string& path, const std::string& text,
                                               std::chrono::milliseconds /*otherEnd*/)
{
    // "com5.json" would open the port COM5, whatever the folder.
    if (const auto refusal = windowsDeviceRefusal(path))
        return refused(*refusal);
    const std::optional<std::wstring> wide = wideFromUtf8(path);
    if (!wide)
        return refused("the name is not valid UTF-8");
    // Opened only to see what is there: a device or a pipe is written through
    // this handle, a regular file is left alone until it is replaced.
    OwnHandle existing(CreateFileW(wide->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (existing.valid()) {
        if (GetFileType(existing.get()) != FILE_TYPE_DISK)
            return writeThrough(existing, text);
        existing.close();
        return replaceWhole(*wide, text);
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND)
        return replaceWhole(*wide, text);
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return refused("it is a folder");
    return cannotWrite(error);
}

} // namespace qvlk
