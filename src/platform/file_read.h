#pragma once
// The files a command reads (profiles).

#include <cstddef>
#include <string>
#include <variant>

namespace qvlk {

struct FileReadFailure {
    std::string message; // "cannot read PATH: why"
};

// Reads a regular file, a pipe (a FIFO) or standard input ("-"), at most
// limit bytes: a longer one is refused without reading further. Anything
// else (a console, a folder, a device) is refused unread.
std::variant<std::string, FileReadFailure> readFileWhole(const std::string& path, std::size_t limit);

} // namespace qvlk
