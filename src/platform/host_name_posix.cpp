/*
 * Reads gethostname into a zeroed buffer whose last byte stays the terminator.
 */
#include "platform/host_name.h"

#include <unistd.h>

namespace qvlk {

std::string hostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

} // namespace qvlk
