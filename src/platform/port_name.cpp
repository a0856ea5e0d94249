#include "platform/port_name.h"

#include <charconv>
#include <cstdlib>

namespace qvlk {
namespace {

// The device library stands below the text library, so no intToText here.
std::string decimal(int n)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    return std::string(digits, end);
}

} // namespace

std::string portDeviceName(int n)
{
#ifdef _WIN32
    return "COM" + decimal(n);
#else
    const std::string variable = "QVLK_COM" + decimal(n);
    if (const char* chosen = std::getenv(variable.c_str()); chosen && *chosen)
        return chosen;
    return "/dev/ttyS" + decimal(n - 1);
#endif
}

} // namespace qvlk
