#pragma once
// The words of the command line as the user typed them, in UTF-8.

#include <string>
#include <vector>

namespace qvlk {

// argv without the program's name. On Windows main's argv is in the ANSI code
// page, which has no room for most names ("设置.json" comes as "??.json"), so
// the words are taken from the command line the system keeps in UTF-16.
#ifdef _WIN32
std::vector<std::string> programArguments(int argc, char** argv);
#else
inline std::vector<std::string> programArguments(int argc, char** argv)
{
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}
#endif

} // namespace qvlk
