#include "cli/watch_log.h"

#include "platform/windows_api.h"
#include "platform/windows_text.h"

namespace qvlk::cli {

std::string AppendLog::open(const std::string& path)
{
    const auto name = wideFromUtf8(path);
    if (!name)
        return "cannot open the log " + path + ": the name is not valid UTF-8";
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end
    // of the file as it is then, whoever else has written since.
    const HANDLE file = CreateFileW(name->c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "cannot open the log " + path + ": " + systemErrorText(GetLastError());
    file_ = file;
    path_ = path;
    return {};
}

AppendLog::~AppendLog()
{
    if (file_)
        CloseHandle(static_cast<HANDLE>(file_));
}

std::string AppendLog::append(const std::string& line)
{
    const std::string text = line + '\n';
    std::lock_guard lock(mutex_);
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(file_), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        return "cannot write the log " + path_ + ": " + systemErrorText(GetLastError());
    if (written != text.size())
        return "cannot write the log " + path_ + ": a short write";
    // On the disk before the next module is plugged in; a pipe has nothing to flush.
    FlushFileBuffers(static_cast<HANDLE>(file_));
    return {};
}

} // namespace qvlk::cli
