#include "platform/host_name.h"

#include <cstdlib>

namespace qvlk {

// The name Windows gives each process in its environment.
std::string hostName()
{
    const char* name = std::getenv("COMPUTERNAME");
    return name ? name : "";
}

} // namespace qvlk
