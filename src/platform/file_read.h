#pragma once
// The files a command reads (profiles).

#include <chrono>
#include <cstddef>
#include <string>
#include <variant>

namespace qvlk {

// Why a file was not read, for the caller to put in its words.
struct FileReadFailure {
    enum class Reason {
        Refused,     // the system, the name or what the file is: why says what
        TooLarge,    // longer than the limit
        NothingCame, // a FIFO that nothing came from within the wait
    };
    Reason reason = Reason::Refused;
    std::string why; // Refused
};

// Reads a regular file or a pipe (a FIFO), at most limit bytes: a longer one
// is refused without reading further. Anything else (a console, a folder, a
// device) is refused unread.
// POSIX: a device is not even opened, as opening a serial line raises its
// DTR and RTS. A FIFO opens at once, writer or not; one from which nothing comes
// (no writer, or one that sends nothing and stays) for otherEnd is given up.
// Windows has no FIFO to wait for: otherEnd is not needed.
std::variant<std::string, FileReadFailure> readFileWhole(const std::string& path, std::size_t limit,
                                                         std::chrono::milliseconds otherEnd);

// Standard input to its end, whatever it is, at most limit bytes.
std::variant<std::string, FileReadFailure> readStandardInput(std::size_t limit);

} // namespace qvlk
