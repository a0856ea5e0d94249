#pragma once
// The files qvlk writes (profiles, backups) and reads (profiles), done so that
// a failure leaves an earlier file whole and no name planted by someone else
// is followed into writing a file the user never named.

#include <cstddef>
#include <ostream>
#include <string>
#include <variant>

namespace qvlk::cli {

// "-" names standard output for the files written, standard input for the one read.
inline constexpr const char* kStandardStream = "-";

// Writes the text to the file. A regular file, or a path where none is yet,
// is replaced whole: a temporary file created exclusively beside it (with the
// permissions of the file replaced, and as root its owner and group; a new
// one with the user's umask), synced, renamed over it, the folder synced. A
// link has the file it points to replaced and stays a link, unless another
// user planted it in a sticky folder everyone may write to (/tmp). Anything
// else (a terminal, a FIFO, /dev/stdout) is written through, never replaced.
// "-" is standard out.
// Empty on success, else why not.
std::string writeFileText(const std::string& path, const std::string& text, std::ostream& standardOutput);

struct ReadFailure {
    std::string message;
};
// Reads a regular file, a FIFO or standard input ("-"), at most limit bytes:
// a longer one is refused without reading further.
std::variant<std::string, ReadFailure> readFileText(const std::string& path, std::size_t limit);

} // namespace qvlk::cli
