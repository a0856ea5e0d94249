#include "platform/port_name.h"

#include "platform/conversions.h"

#include <cstdlib>

namespace qvlk {

namespace {

#ifndef _WIN32
const char* chosenName(int n)
{
    const std::string variable = "QVLK_COM" + intToText(n);
    const char* chosen = std::getenv(variable.c_str());
    return chosen && *chosen ? chosen : nullptr;
}
#endif

} // namespace

std::string portDeviceName(int n)
{
#ifdef _WIN32
    return "COM" + intToText(n);
#else
    if (const char* chosen = chosenName(n))
        return chosen;
    return "/dev/ttyS" + intToText(n - 1);
#endif
}

bool portDeviceNameIsDefault(int n)
{
#ifdef _WIN32
    (void)n;
    return true;
#else
    return chosenName(n) == nullptr;
#endif
}

} // namespace qvlk
