#pragma once
// The files qvlk writes (profiles, backups) and reads (profiles), done so that
// a failure leaves an earlier file whole and no name planted by someone else
// is followed into writing a file the user never named.

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>
#include <variant>

namespace qvlk::cli {

// "-" names standard output for the files written, standard input for the one read.
inline constexpr const char* kStandardStream = "-";

// How long a FIFO's other end may keep a file read or written waiting: the
// program that writes or reads it not there, or sending or taking nothing.
inline constexpr std::chrono::milliseconds kOtherEndWait{10000};

// Writes the text to the file. A regular file, or a path where none is yet,
// is replaced whole: a temporary file created exclusively beside it (with the
// permissions of the file replaced, and as root its owner and group; a new
// one with the user's umask), synced, renamed over it, the folder synced. A
// link has the file it points to replaced and stays a link, unless another
// user planted it in a sticky folder everyone may write to (/tmp). Anything
// else (a terminal, a FIFO, /dev/stdout) is written through, never replaced.
// "-" is standard out.
// Empty on success, else why not.
// A FIFO that no program opens to read within otherEnd, or whose reader takes
// nothing for that long, is given up.
std::string writeFileText(const std::string& path, const std::string& text, std::ostream& standardOutput,
                          std::chrono::milliseconds otherEnd = kOtherEndWait);

struct ReadFailure {
    std::string message;
};
// Reads a regular file, a FIFO or standard input ("-"), at most limit bytes:
// a longer one is refused without reading further. A FIFO from which nothing
// comes (no writer, or one that sends nothing and stays) for otherEnd is given up.
std::variant<std::string, ReadFailure> readFileText(const std::string& path, std::size_t limit,
                                                    std::chrono::milliseconds otherEnd = kOtherEndWait);

} // namespace qvlk::cli
