#pragma once
// What a text written for Windows users (qvlk.exe --help, qvlk.txt, the
// zip's README) must not hold: a /dev/ path, advice that only Linux takes,
// the variable that only Linux reads, or a hyphen that is not ASCII's
// (U+2010 to U+2015, U+2212), which Notepad and cmd.exe may show as a box
// and which a search for "--port" does not find.

#include <regex>
#include <string>
#include <vector>

namespace qvlk::test {

// The parts of the text found that belong to Linux, as written there; none
// in a text fit for Windows.
inline std::vector<std::string> linuxOnlyParts(const std::string& text)
{
    static const std::regex linuxOnly(
        R"(/dev/|~/|\$HOME|\b(udev|dialout|inotify|O_APPEND|flock|sudo|usermod|SIGHUP|SIGTERM|QVLK_COM1|ttyUSB[0-9*]*|ttyS[0-9*]*|pseudo-terminal)\b)");
    static const std::regex otherHyphen("\xE2\x80[\x90-\x95]|\xE2\x88\x92");
    std::vector<std::string> found;
    for (const std::regex* pattern : {&linuxOnly, &otherHyphen})
        for (auto it = std::sregex_iterator(text.begin(), text.end(), *pattern); it != std::sregex_iterator(); ++it)
            found.push_back(it->str());
    return found;
}

// The lines of the text that do not end in CRLF (a last line without any end
// counts), by number from 1.
inline std::vector<int> linesWithoutCrlf(const std::string& text)
{
    std::vector<int> found;
    int line = 1;
    for (std::size_t at = 0; at < text.size(); ++line) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos || end == 0 || text[end - 1] != '\r')
            found.push_back(line);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return found;
}

} // namespace qvlk::test
