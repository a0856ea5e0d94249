#pragma once
// qvlk chip read|write|status|restore on one port: the chip panel's exchanges
// through the port's own link, as the command table runs them.

#include "cli/commands.h"
#include "serial/link.h"

namespace qvlk::cli {

void chipReadCommand(const Job& job, SerialLink& link, PortResult& result);
void chipWriteCommand(const Job& job, SerialLink& link, PortResult& result);
void chipStatusCommand(const Job& job, SerialLink& link, PortResult& result);
void chipRestoreCommand(const Job& job, SerialLink& link, PortResult& result);

} // namespace qvlk::cli
