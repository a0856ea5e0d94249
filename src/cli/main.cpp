// qvlk: the QV-LK module from the command line, for scripts and production lines.

#include "cli/run.h"
#include "cli/stop_signal.h"

#include <cerrno>
#include <csignal>
#include <iostream>

#include <fcntl.h>

namespace {

// A standard descriptor the caller closed would be the next one a port takes,
// and the report, a trace or a file given as "-" would go to the module. Each
// such one is held by /dev/null opened the other way round, so that using it
// fails as it would have failed closed.
void holdClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
}

} // namespace

int main(int argc, char** argv)
{
    // A reader of the output that went away (qvlk read | head -1) makes the
    // writes fail instead of ending the program in the middle of an exchange.
    holdClosedStandardDescriptors();
    std::signal(SIGPIPE, SIG_IGN);
    std::ios::sync_with_stdio(true);
    qvlk::cli::watchStopSignals();
    return qvlk::cli::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
