#include "cli/ports/port_open.h"

#include "cli/exit_status.h"
#include "platform/port_name.h"
#include "platform/port_open_failure.h"

namespace qvlk::cli {

OpenFailure diagnoseOpenFailure(const std::string& path, const OpenResult& refused)
{
    PortOpenFailure failure = describeOpenFailure(portOpenName(path), refused);
    return {failure.problem == PortProblem::NotSerial ? kNotSerial : kCannotOpen, std::move(failure.message)};
}

// Windows gives a port no owning group: access is the administrator's to grant.
std::string permissionAdvice(const std::string& /*path*/, const std::string& /*group*/, bool /*groupMayUse*/)
{
    return "access denied; ask the administrator for access to it";
}

// A process may hold millions of handles: the ports of one run never come near.
void raiseOpenFileLimit() {}

std::optional<std::string> tooManyPorts(std::size_t) { return std::nullopt; }

} // namespace qvlk::cli
