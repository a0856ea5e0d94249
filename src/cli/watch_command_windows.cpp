#include "cli/watch_command.h"

#include "cli/exit_status.h"

namespace qvlk::cli {

// Finding the modules plugged in needs the registry's list polled; until that
// is written, watch refuses before it opens anything.
std::optional<std::string> watchUsageProblem(const Args& /*args*/)
{
    return "watch is not available on Windows; nothing was sent";
}

int watchCommand(const Args& /*args*/, const Job& /*job*/, std::ostream& /*out*/, std::ostream& err)
{
    err << "qvlk: watch is not available on Windows; nothing was sent\n";
    return kUsage;
}

} // namespace qvlk::cli
