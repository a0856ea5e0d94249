#pragma once
// A file that is only ever appended to, line by line, while other writers
// may hold it too: the watch log several watches share, a record spool. Every
// append goes in whole or not at all: it is written at the end under the
// file's exclusive lock, reaches the disk with one sync, and what a write that
// stopped part way (a full disk) left is cut off again, back to the length
// the file had before it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qvlk {

struct AppendOpenFailure {
    enum class Step {
        Open, // the file could not be opened or created
        Lock, // it opened, but its lock could not be had now
    };
    Step step = Step::Open;
    std::string why; // the system's words
};

struct AppendFailure {
    enum class Step {
        Lock,    // nothing was written: the lock could not be had
        Measure, // nothing was written: the file's length could not be read
        Write,   // the write or the sync failed
    };
    Step step = Step::Write;
    std::string why; // the system's words
    // Why the part that a write put in could not be cut off again; unset
    // when the file holds what it held before.
    std::optional<std::string> notCutBack;
};

class AppendFile {
public:
#ifndef _WIN32
    // The call that puts bytes into the file: ::write, or in a test one that
    // stops part way as a full disk does.
    using WriteCall = std::function<long(int fd, const char* data, std::size_t size)>;
    explicit AppendFile(WriteCall write = {});
#else
    AppendFile();
#endif
    ~AppendFile();
    AppendFile(AppendFile&&) noexcept;
    AppendFile& operator=(AppendFile&&) noexcept;

    // Opens the file at path (created if missing) to write at its end only,
    // shared with every other writer: each append waits for the lock while
    // another writer holds it. Anything that takes bytes (a pipe, a terminal)
    // will do; only a file on the disk is synced and cut back. The lock is
    // tried once here, so that a file whose lock cannot be had is refused
    // before the first append.
    std::optional<AppendOpenFailure> openShared(const std::string& path);
    // Opens a file one process at a time keeps: created (a name no file has
    // yet) or found, for reading back and appending, its lock taken now
    // without waiting and held until it is closed. A file whose lock can be
    // had has no living owner. A symbolic link is not followed.
    std::optional<AppendOpenFailure> openHeld(const std::string& path, bool create);
    bool isOpen() const;

    // Appends the text whole (one line or several) with one sync, or leaves
    // the file as it was and says why.
    std::optional<AppendFailure> append(const std::string& text);

    // What the file holds from offset on, as far as it can be read.
    std::string readFrom(std::uint64_t offset) const;
    // The file's length, unless it cannot be read.
    std::optional<std::uint64_t> size() const;
    // Cuts the file back to length; false when the system refused.
    bool cutTo(std::uint64_t length);

private:
    struct State; // the system's handle, and what goes with it
    std::unique_ptr<State> state_;
};

} // namespace qvlk
