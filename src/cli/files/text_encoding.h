#pragma once
// The encodings a profile may come in. PowerShell 5.1's ">" and Out-File
// write UTF-16 with a byte order mark; Notepad may save either UTF-16.

#include <optional>
#include <string>

namespace qvlk::cli {

// Brings the bytes of a file read to UTF-8 in place: UTF-16, little or big
// endian, with its byte order mark is converted (the mark dropped); anything
// else is left as it is for the parser. Gives why not when a UTF-16 text is
// broken, or when bytes without a mark hold a NUL, as UTF-16 without its
// mark does: the message names that and how to save the file as UTF-8.
std::optional<std::string> convertToUtf8(std::string& bytes);

} // namespace qvlk::cli
