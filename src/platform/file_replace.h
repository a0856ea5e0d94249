#pragma once
// The files a command writes (profiles, backups), written so that a failure
// leaves an earlier file whole and no name planted by someone else is
// followed into writing a file the user never named.

#include <chrono>
#include <optional>
#include <string>

namespace qvlk {

// Why a file was not written, for the caller to put in its words.
struct FileWriteFailure {
    enum class Reason {
        Refused,         // the system or the name: why says what
        FolderNotSynced, // renamed into place, its folder not synced: why says why
        NoReader,        // a FIFO that no program opened to read within the wait
        ReaderStalled,   // a FIFO whose reader took nothing for the wait
        PlantedLink,     // a link of another user's in the shared folder named by folder
    };
    Reason reason = Reason::Refused;
    std::string why;    // the system's words
    std::string folder; // PlantedLink
};

// Writes the text to the file at path (UTF-8). A regular file, or a path
// where none is yet, is replaced whole: a temporary file created exclusively
// in the same folder, written, flushed to the disk, then renamed over it.
// Anything else (a terminal, a FIFO, /dev/stdout; a console, NUL, a pipe) is
// written through, never replaced. Nothing on success.
// POSIX: the temporary file has the permissions of the file replaced, and as
// root its owner and group (a new one the user's umask); the folder is synced
// after the rename. A link has the file it points to replaced and stays a
// link, unless another user planted it in a sticky folder everyone may write
// to (/tmp). A FIFO that no program opens to read within otherEnd, or whose
// reader takes nothing for that long, is given up.
// Windows: a serial or printer line (COM1, \\.\COM12, LPT1) and a name
// Windows takes for a device (com5.json) are refused. A temporary file that
// cannot be renamed over the old one is removed again; a file another
// program holds open is left as it is. A named pipe with no program serving
// it fails to open at once: otherEnd is not needed.
std::optional<FileWriteFailure> writeFileWhole(const std::string& path, const std::string& text,
                                               std::chrono::milliseconds otherEnd);

} // namespace qvlk
