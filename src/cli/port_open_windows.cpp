#include "cli/port_open.h"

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

} // namespace qvlk::cli
