#include "cli/watch/watch_log.h"

#include "platform/windows_api.h"
#include "platform/windows_text.h"

#include <optional>

namespace qvlk::cli {
namespace {

// The lock every watch takes on the log while it appends: one byte far
// beyond any log's end. Windows locks are mandatory, so a lock on the lines
// themselves would stop a reader (type, an editor) meanwhile.
class FileLock {
public:
    explicit FileLock(HANDLE file) : file_(file)
    {
        at_.Offset = 0xFFFFFFFE;
        at_.OffsetHigh = 0x7FFFFFFF;
        locked_ = LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at_) != 0;
        error_ = locked_ ? 0 : GetLastError();
    }
    ~FileLock()
    {
        if (locked_)
            UnlockFileEx(file_, 0, 1, 0, &at_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Empty once held, else why not.
    std::string error() const { return locked_ ? std::string() : systemErrorText(error_); }

private:
    HANDLE file_;
    OVERLAPPED at_{};
    bool locked_ = false;
    DWORD error_ = 0;
};

// Writes all of text at offset (a disk file) or where the handle is (a pipe,
// NUL); empty once all of it went out, else why not.
std::string writeWhole(HANDLE file, const std::string& text, std::optional<LARGE_INTEGER> offset)
{
    std::size_t done = 0;
    while (done < text.size()) {
        OVERLAPPED at{};
        if (offset) {
            const auto position = static_cast<unsigned long long>(offset->QuadPart) + done;
            at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
            at.OffsetHigh = static_cast<DWORD>(position >> 32);
        }
        DWORD written = 0;
        if (!WriteFile(file, text.data() + done, static_cast<DWORD>(text.size() - done), &written,
                       offset ? &at : nullptr))
            return systemErrorText(GetLastError());
        if (written == 0)
            return "a short write";
        done += written;
    }
    return {};
}

} // namespace

std::string AppendLog::open(const std::string& path)
{
    const auto name = wideFromUtf8(path);
    if (!name)
        return "cannot open the log " + path + ": the name is not valid UTF-8";
    // FILE_WRITE_DATA besides FILE_APPEND_DATA, to cut back a line that did
    // not go in whole; the line goes to the end the file has under the lock.
    const HANDLE file = CreateFileW(name->c_str(), FILE_APPEND_DATA | FILE_WRITE_DATA | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "cannot open the log " + path + ": " + systemErrorText(GetLastError());
    disk_ = GetFileType(file) == FILE_TYPE_DISK;
    // A lock that cannot be had now would fail the first record, after its
    // module was written: refuse the log before the watch starts instead.
    if (disk_)
        if (const std::string error = FileLock(file).error(); !error.empty()) {
            CloseHandle(file);
            return "cannot lock the log " + path + ": " + error;
        }
    file_ = file;
    path_ = path;
    return {};
}

AppendLog::~AppendLog()
{
    if (file_)
        CloseHandle(static_cast<HANDLE>(file_));
}

std::string AppendLog::append(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    const HANDLE file = static_cast<HANDLE>(file_);
    const std::lock_guard threads(mutex_);
    // A pipe or NUL has no end to lock or to cut back to.
    std::optional<FileLock> held;
    std::optional<LARGE_INTEGER> before;
    if (disk_) {
        held.emplace(file);
        if (const std::string error = held->error(); !error.empty())
            return "cannot lock the log " + path_ + ": " + error + "; nothing was written to it";
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file, &size))
            return "cannot write the log " + path_ + ": " + systemErrorText(GetLastError()) +
                   "; nothing was written to it";
        before = size;
    }
    std::string error = writeWhole(file, text, before);
    // On the disk before the next module is plugged in; a pipe has nothing to flush.
    if (error.empty() && disk_ && !FlushFileBuffers(file))
        error = systemErrorText(GetLastError());
    if (error.empty())
        return {};
    error = "cannot write the log " + path_ + ": " + error;
    if (before && !(SetFilePointerEx(file, *before, nullptr, FILE_BEGIN) && SetEndOfFile(file)))
        return error + ", and the part of the line written could not be cut off: " + systemErrorText(GetLastError());
    return error;
}

} // namespace qvlk::cli
