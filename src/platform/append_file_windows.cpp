#include "platform/append_file.h"

#include "platform/windows_api.h"
#include "platform/windows_text.h"

#include <mutex>

namespace qvlk {

struct AppendFile::State {
    State() = default;
    ~State()
    {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    HANDLE file = INVALID_HANDLE_VALUE;
    bool disk = false; // a file that has a length to lock and to cut back to
    bool held = false; // locked from open to close, not for each append
    // A lock belongs to the handle, not to the thread.
    std::mutex threads;
};

namespace {

// The lock every writer takes on the file: one byte far beyond any file's
// end. Windows locks are mandatory, so a lock on the lines themselves would
// stop a reader (type, an editor) meanwhile.
class FileLock {
public:
    FileLock(HANDLE file, DWORD flags) : file_(file)
    {
        at_.Offset = 0xFFFFFFFE;
        at_.OffsetHigh = 0x7FFFFFFF;
        locked_ = LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, 1, 0, &at_) != 0;
        error_ = locked_ ? 0 : GetLastError();
    }
    ~FileLock()
    {
        if (locked_ && file_)
            UnlockFileEx(file_, 0, 1, 0, &at_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Empty once held, else why not.
    std::string error() const { return locked_ ? std::string() : systemErrorText(error_); }
    // Held on until the handle is closed.
    void keep() { file_ = nullptr; }

private:
    HANDLE file_;
    OVERLAPPED at_{};
    bool locked_ = false;
    DWORD error_ = 0;
};

OVERLAPPED at(unsigned long long position)
{
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(position >> 32);
    return where;
}

// Writes all of text at offset (a disk file) or where the handle is (a pipe,
// NUL); empty once all of it went out, else why not.
std::string writeWhole(HANDLE file, const std::string& text, std::optional<unsigned long long> offset)
{
    std::size_t done = 0;
    while (done < text.size()) {
        OVERLAPPED where = at(offset ? *offset + done : 0);
        DWORD written = 0;
        if (!WriteFile(file, text.data() + done, static_cast<DWORD>(text.size() - done), &written,
                       offset ? &where : nullptr))
            return systemErrorText(GetLastError());
        if (written == 0)
            return "a short write";
        done += written;
    }
    return {};
}

std::optional<unsigned long long> fileSize(HANDLE file)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size))
        return std::nullopt;
    return static_cast<unsigned long long>(size.QuadPart);
}

bool cutBack(HANDLE file, unsigned long long length)
{
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(length);
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

} // namespace

AppendFile::AppendFile() : state_(std::make_unique<State>()) {}
AppendFile::~AppendFile() = default;
AppendFile::AppendFile(AppendFile&&) noexcept = default;
AppendFile& AppendFile::operator=(AppendFile&&) noexcept = default;

bool AppendFile::isOpen() const { return state_ && state_->file != INVALID_HANDLE_VALUE; }

std::optional<AppendOpenFailure> AppendFile::openShared(const std::string& path)
{
    const auto name = wideFromUtf8(path);
    if (!name)
        return AppendOpenFailure{AppendOpenFailure::Step::Open, "the name is not valid UTF-8"};
    // FILE_WRITE_DATA besides FILE_APPEND_DATA, to cut back a write that did
    // not go in whole; the text goes to the end the file has under the lock.
    const HANDLE file = CreateFileW(name->c_str(), FILE_APPEND_DATA | FILE_WRITE_DATA | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return AppendOpenFailure{AppendOpenFailure::Step::Open, systemErrorText(GetLastError())};
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    // A lock that cannot be had now would fail the first append, after what
    // it records was done: refuse the file before instead.
    if (disk)
        if (std::string error = FileLock(file, 0).error(); !error.empty()) {
            CloseHandle(file);
            return AppendOpenFailure{AppendOpenFailure::Step::Lock, std::move(error)};
        }
    state_->file = file;
    state_->disk = disk;
    state_->held = false;
    return std::nullopt;
}

std::optional<AppendOpenFailure> AppendFile::openHeld(const std::string& path, bool create)
{
    const auto name = wideFromUtf8(path);
    if (!name)
        return AppendOpenFailure{AppendOpenFailure::Step::Open, "the name is not valid UTF-8"};
    const HANDLE file =
        CreateFileW(name->c_str(), GENERIC_READ | FILE_APPEND_DATA | FILE_WRITE_DATA | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    create ? CREATE_NEW : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return AppendOpenFailure{AppendOpenFailure::Step::Open, systemErrorText(GetLastError())};
    FileLock lock(file, LOCKFILE_FAIL_IMMEDIATELY);
    if (std::string error = lock.error(); !error.empty()) {
        CloseHandle(file);
        return AppendOpenFailure{AppendOpenFailure::Step::Lock, std::move(error)};
    }
    lock.keep();
    state_->file = file;
    state_->disk = GetFileType(file) == FILE_TYPE_DISK;
    state_->held = true;
    return std::nullopt;
}

std::optional<AppendFailure> AppendFile::append(const std::string& text)
{
    State& s = *state_;
    const HANDLE file = s.file;
    const std::lock_guard threads(s.threads);
    // A pipe or NUL has no end to lock or to cut back to.
    std::optional<FileLock> lock;
    std::optional<unsigned long long> before;
    if (s.disk) {
        if (!s.held) {
            lock.emplace(file, 0);
            if (std::string error = lock->error(); !error.empty())
                return AppendFailure{AppendFailure::Step::Lock, std::move(error), std::nullopt};
        }
        before = fileSize(file);
        if (!before)
            return AppendFailure{AppendFailure::Step::Measure, systemErrorText(GetLastError()), std::nullopt};
    }
    std::string error = writeWhole(file, text, before);
    // On the disk before the append is reported done; a pipe has nothing to flush.
    if (error.empty() && s.disk && !FlushFileBuffers(file))
        error = systemErrorText(GetLastError());
    if (error.empty())
        return std::nullopt;
    AppendFailure failure{AppendFailure::Step::Write, std::move(error), std::nullopt};
    if (before && !cutBack(file, *before))
        failure.notCutBack = systemErrorText(GetLastError());
    return failure;
}

std::string AppendFile::readFrom(std::uint64_t offset) const
{
    std::string text;
    char chunk[65536];
    for (unsigned long long position = offset;;) {
        OVERLAPPED where = at(position);
        DWORD n = 0;
        if (!ReadFile(state_->file, chunk, sizeof chunk, &n, &where) || n == 0)
            return text;
        text.append(chunk, n);
        position += n;
    }
}

std::optional<std::uint64_t> AppendFile::size() const { return fileSize(state_->file); }

bool AppendFile::cutTo(std::uint64_t length)
{
    const std::lock_guard threads(state_->threads);
    return cutBack(state_->file, length);
}

} // namespace qvlk
