#include "platform/port_name.h"

#include "platform/conversions.h"

#include <cstdlib>

namespace qvlk {

std::string portDeviceName(int n)
{
#ifdef _WIN32
    return "COM" + intToText(n);
#else
    const std::string variable = "QVLK_COM" + intToText(n);
    if (const char* chosen = std::getenv(variable.c_str()); chosen && *chosen)
        return chosen;
    return "/dev/ttyS" + intToText(n - 1);
#endif
}

} // namespace qvlk
