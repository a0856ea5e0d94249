#include "platform/port_open_failure.h"

#include "platform/windows_text.h"

#include "platform/windows_api.h"

namespace qvlk {
namespace {

const std::string kListAdvice = "'qvlk ports' lists the serial devices of this machine";
const std::string kCloseAdvice = "close that program (or wait for it to finish) and try again";

} // namespace

// Windows gives a port no owning group: access is the administrator's to grant.
std::string permissionAdvice(const std::string& /*path*/, const std::string& /*group*/, bool /*groupMayUse*/)
{
    return "access denied; ask the administrator for access to it";
}

PortOpenFailure describeOpenFailure(const std::string& /*path*/, const OpenResult& refused)
{
    // Decided before the code is read, since the error field explains only a CannotOpen.
    if (refused.status == OpenStatus::CannotConfigure)
        return {PortProblem::NotSerial, "not a serial line (it takes no line settings); " + kListAdvice};
    const auto error = static_cast<DWORD>(refused.error);
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return {PortProblem::NoSuchDevice, "no such device; " + kListAdvice};
    // What Windows answers for a port that another program has open.
    case ERROR_ACCESS_DENIED:
        return {PortProblem::Denied, "access denied: another program most likely has the port open; " + kCloseAdvice +
                                         " (if none has, ask the administrator for access to it)"};
    // These codes point to a holder outright, so unlike access denied no second cause is offered.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY: return {PortProblem::Held, "held by another program; " + kCloseAdvice};
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_REMOVED:
        return {PortProblem::NoHardware,
                systemErrorText(error) + "; no hardware answers behind this device name (is the adapter plugged in?)"};
    // 0 means that no cause is known; the system's text for it would speak of success.
    case ERROR_SUCCESS: return {PortProblem::Other, "cannot be opened"};
    }
    return {PortProblem::Other, systemErrorText(error)};
}

// A process may hold millions of handles: the ports of one run never come near.
void raiseOpenFileLimit() {}

std::optional<std::string> tooManyPorts(std::size_t) { return std::nullopt; }

} // namespace qvlk
