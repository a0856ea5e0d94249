#pragma once
// The transmitter chip's exchanges: the control panel's read of all 13 words,
// write of all 13, status and restore; and the register console's write, read,
// status and restore of single words.

#include "chip/chip_image.h"
#include "serial/frames.h"
#include "serial/link.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qvlk {

// Queries READ_REG 0 to 12 in order through one reply text, so a word without
// a reply repeats the word before it. Throws ConversionError "'$' is not a
// valid integer value" when the first query brings no reply, and also when the
// line fails: the caller then stores nothing. Stops at the first failure.
ChipImage readChipImage(SerialLink& link);

// The same 13 queries for a caller that writes what it read, and so must not
// take a lost or cut reply for a word: each reply must bring its word whole,
// and the first that does not ends the read.
struct WholeChipRead {
    ReplyStop stop = ReplyStop::None;
    int reg = 0;            // the register whose query stopped the read
    std::size_t length = 0; // the bytes a short reply brought
    ChipImage image{};      // every word, when stop is None
};
WholeChipRead readChipImageWhole(SerialLink& link);

// WRITE_REG 0 to 12 with the image's words, one delay unit after each frame.
// False when the line failed; nothing is sent after that.
bool writeChipImage(SerialLink& link, const ChipImage& image);

// READ_STATUS 11 00 00 00 through the reply reader; the low 8 bits of the reply
// word. Throws as readChipImage when no reply comes or the line fails.
std::uint8_t readChipStatus(SerialLink& link);

// RESTORE_DEFAULTS with the next draw of the generator as its second byte.
// Nothing waits and nothing is read. False when the line failed.
bool restoreChip(SerialLink& link, RestoreDraws& draws);

// The console's value text: hexadecimal digits only, read with "$" in front.
// Throws ConversionError "'$<text>' is not a valid integer value".
std::int32_t consoleValue(std::string_view text);
std::optional<std::int32_t> tryConsoleValue(std::string_view text);

// WRITE_REG with bits 15-8 and 7-0 of the value; no wait, no reply.
bool consoleWrite(SerialLink& link, std::uint8_t reg, std::int32_t value);
// READ_REG with data bytes value div 256 and value mod 256 (signed, truncating
// toward zero; each cut to 8 bits), as a console query. A failed line gives
// nothing waiting.
Collected consoleRead(SerialLink& link, std::uint8_t reg, std::int32_t value);
// READ_STATUS 11 00 00 00 as a console query.
Collected consoleStatus(SerialLink& link);
// RESTORE_DEFAULTS 10 00 00 00; no wait, no reply.
bool consoleRestore(SerialLink& link);

} // namespace qvlk
