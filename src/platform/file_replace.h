#pragma once
// The files a command writes (profiles, backups), written so that a failure
// leaves an earlier file whole.

#include <string>

namespace qvlk {

// Writes the text to the file at path (UTF-8). A regular file, or a path
// where none is yet, is replaced whole: a temporary file created exclusively
// in the same folder, written, flushed to the disk, then renamed over it.
// Anything else (a console, NUL, a pipe, a terminal) is written through,
// never replaced. A serial or printer line (COM1, \\.\COM12, LPT1) and a
// name Windows takes for a device (com5.json) are refused. Empty on success,
// else "cannot write PATH: why".
// Windows: a temporary file that cannot be renamed over the old one is
// removed again; a file another program holds open is left as it is.
std::string writeFileWhole(const std::string& path, const std::string& text);

} // namespace qvlk
