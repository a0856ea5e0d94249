#include "cli/ports/port_open.h"

#include "cli/exit_status.h"
#include "cli/trace.h"
#include "platform/port_name.h"
#include "platform/port_open_failure.h"

namespace qvlk::cli {

OpenedPort openPort(const std::string& path, TraceLog* trace, const DeviceOpener& open)
{
    OpenResult result = open(portOpenName(path));
    if (result.status != OpenStatus::Opened) {
        OpenFailure failure = diagnoseOpenFailure(path, result);
        return {nullptr, failure.status, std::move(failure.message)};
    }
    if (trace)
        return {std::make_unique<TracingDevice>(std::move(result.device), *trace, path), kOk, {}};
    return {std::move(result.device), kOk, {}};
}

OpenFailure diagnoseOpenFailure(const std::string& path, const OpenResult& refused)
{
    PortOpenFailure failure = describeOpenFailure(portOpenName(path), refused);
    return {failure.problem == PortProblem::NotSerial ? kNotSerial : kCannotOpen, std::move(failure.message)};
}

} // namespace qvlk::cli
