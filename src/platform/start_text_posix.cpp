#include "platform/start_text.h"

#include <cstdio>

namespace qvlk {

void showStartText(const std::string& text, bool refusal)
{
    std::FILE* stream = refusal ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void writeLogLine(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

} // namespace qvlk
