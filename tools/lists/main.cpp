// qvlk-lists: fills the value lists into the texts installed beside qvlk, at
// build time, from the same tables qvlk reads.
//   qvlk-lists manual TEMPLATE OUTPUT      every "@option@" (the manual page)
//   qvlk-lists completion TEMPLATE OUTPUT  the line "@VALUE_CASES@" (bash)

#include "cli/value_lists.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kCasesLine = "@VALUE_CASES@\n";

std::string filled(std::string_view mode, const std::string& text)
{
    if (mode == "manual")
        return qvlk::cli::withValueLists(text, qvlk::cli::TextKind::Roff);
    if (mode != "completion")
        throw std::invalid_argument("the mode is manual or completion, not " + std::string(mode));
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
        std::cerr << "usage: qvlk-lists manual|completion TEMPLATE OUTPUT\n";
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
