#pragma once
// What qvlk says of a reply it had to take whole and did not get whole: a
// command that writes composes only from words read whole, so each such stop
// ends the command, with its own status and the query it happened to.

#include "serial/frames.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace qvlk::cli {

// 7 for the line, 5 for a module whose reply did not come whole.
int replyStopStatus(ReplyStop stop);

// Why, for the query named ("the query of CFG_SET (register 1)"), whose reply
// was waited for as long as window. A silent presence probe and NoModule are
// each command's own to word.
std::string replyStopText(ReplyStop stop, std::size_t length, const std::string& query,
                          std::chrono::milliseconds window);

// " within 40 ms": how long a reply that did not come was waited for, which
// tells a slow module from one that is not there.
std::string waitedText(std::chrono::milliseconds window);

// A line that failed among a write's frames: the line failure's message, and
// that the words may have been taken in part, readCommand showing what the
// holder ("the module", "the chip") holds.
std::string writeCutText(const std::string& readCommand, const std::string& holder);

} // namespace qvlk::cli
