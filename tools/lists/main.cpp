// qvlk-lists: fills the value lists into the texts installed beside qvlk, at
// build time, from the same tables qvlk reads.
//   qvlk-lists manual TEMPLATE OUTPUT        every "@option@" and "@PIECE@"
//                                            (the manual page, roff)
//   qvlk-lists windows-text TEMPLATE OUTPUT  the same in Windows' words, as
//                                            plain text with CRLF line ends
//                                            (Notepad's), for the zip
//   qvlk-lists completion TEMPLATE OUTPUT    the line "@VALUE_CASES@" (bash)

#include "cli/value_lists.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kCasesLine = "@VALUE_CASES@\n";

std::string withCrlf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 40);
    for (const char c : text) {
        if (c == '\n' && (out.empty() || out.back() != '\r'))
            out += '\r';
        out += c;
    }
    return out;
}

std::string filled(std::string_view mode, const std::string& text)
{
    using qvlk::cli::System;
    using qvlk::cli::TextKind;
    if (mode == "manual")
        return qvlk::cli::filledText(text, TextKind::Roff, System::Posix);
    if (mode == "windows-text")
        return withCrlf(qvlk::cli::filledText(text, TextKind::Plain, System::Windows));
    if (mode != "completion")
        throw std::invalid_argument("the mode is manual, windows-text or completion, not " + std::string(mode));
    const std::size_t at = text.find(kCasesLine);
    if (at == std::string::npos || text.find(kCasesLine, at + 1) != std::string::npos)
        throw std::invalid_argument("the template must hold the line @VALUE_CASES@ once");
    std::string out = text;
    out.replace(at, kCasesLine.size(), qvlk::cli::completionValueCases());
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: qvlk-lists manual|windows-text|completion TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in.is_open()) {
        std::cerr << "qvlk-lists: cannot read " << argv[2] << '\n';
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string out;
    try {
        out = filled(argv[1], text.str());
    } catch (const std::exception& e) {
        std::cerr << "qvlk-lists: " << argv[2] << ": " << e.what() << '\n';
        return 1;
    }
    std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
    file << out;
    file.close();
    if (!file) {
        std::cerr << "qvlk-lists: cannot write " << argv[3] << '\n';
        return 1;
    }
    return 0;
}
