#pragma once
// qvlk chip read|write|status|restore on one port: the chip panel's exchanges
// through the port's own link.

#include "cli/commands.h"
#include "serial/link.h"

namespace qvlk::cli {

void chipCommand(const Job& job, SerialLink& link, PortResult& result);

} // namespace qvlk::cli
