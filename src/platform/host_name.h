#pragma once
// The name of the machine this program runs on.

#include <string>

namespace qvlk {

// As the system names it; empty when it gives none.
std::string hostName();

} // namespace qvlk
