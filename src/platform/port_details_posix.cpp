#include "platform/port_details.h"

namespace qvlk {

// No device manager lists the ports here: udev knows each device at its path.
std::map<std::string, PortDetails> systemPortDetails() { return {}; }

} // namespace qvlk
