// qvlk: the QV-LK module from the command line, for scripts and production lines.

#include "cli/ports/port_open.h"
#include "cli/run.h"
#include "cli/stop_signal.h"
#include "platform/console_output.h"
#include "platform/port_open_failure.h"
#include "platform/program_arguments.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#endif

namespace {

#ifdef _WIN32
// The C runtime would write each "\n" as "\r\n" and read "\r\n" as "\n": the
// profiles, the JSON and the reports stay byte for byte what qvlk writes
// elsewhere, and a profile from either system reads the same.
void binaryStandardStreams()
{
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}
#else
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
#endif

// Started with a double-click: the console would close with the usage
// unread. It shows the help and waits for Enter instead.
int helpUntilEnter()
{
    const int status = qvlk::cli::run({"--help"}, std::cout, std::cerr);
    std::cout << "\nqvlk runs in cmd.exe or PowerShell, e.g. qvlk ports\n\npress Enter to close" << std::flush;
    std::string line;
    std::getline(std::cin, line);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    binaryStandardStreams();
    const qvlk::Utf8Console console;
#else
    // A reader of the output that went away (qvlk read | head -1) makes the
    // writes fail instead of ending the program in the middle of an exchange.
    holdClosedStandardDescriptors();
    std::signal(SIGPIPE, SIG_IGN);
#endif
    qvlk::raiseOpenFileLimit();
    std::ios::sync_with_stdio(true);
    qvlk::watchStopRequests("qvlk");
    const std::vector<std::string> arguments = qvlk::programArguments(argc, argv);
    if (arguments.empty() && qvlk::consoleIsOwnOnly())
        return helpUntilEnter();
    return qvlk::cli::run(arguments, std::cout, std::cerr);
}
