#pragma once
// Texts reach the console as they are written, in UTF-8.

#include <memory>

namespace qvlk {

// While one lives, std::cout and std::cerr show UTF-8 text on a console as
// the characters it encodes. Windows: the console's output code page is
// CP_UTF8 (and goes back to what it was after, as the console is the
// caller's too), and the two streams, where they go to a console, write
// through WriteConsoleW: the C runtime translates bytes to a console on its
// own, in the ANSI code page or byte by byte. Output to a file or a pipe is
// UTF-8 anyway, and so is every terminal elsewhere.
class Utf8Console {
public:
#ifdef _WIN32
    Utf8Console();
    ~Utf8Console();
#else
    Utf8Console() = default;
#endif
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

#ifdef _WIN32
private:
    struct Stream;
    unsigned found_ = 0; // the code page found, 0 without a console
    std::unique_ptr<Stream> output_, error_;
#endif
};

// Whether this process is the only one on its console: Windows made the
// console for it, as for a double-click in Explorer, and closes it the moment
// the program ends. Elsewhere, and without a console, false.
#ifdef _WIN32
bool consoleIsOwnOnly();
#else
inline bool consoleIsOwnOnly() { return false; }
#endif

} // namespace qvlk
