#include "platform/program_arguments.h"

#include "platform/windows_text.h"

#include "platform/windows_api.h"

// After windows.h, which it needs.
#include <shellapi.h>

namespace qvlk {

std::vector<std::string> programArguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    // Without the system's words, the ANSI ones are better than none.
    if (!words)
        return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8FromWide(words[i]));
    LocalFree(static_cast<void*>(words));
    return arguments;
}

} // namespace qvlk
