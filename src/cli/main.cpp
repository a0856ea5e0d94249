// qvlk: the QV-LK module from the command line, for scripts and production lines.

#include "cli/ports/port_open.h"
#include "cli/run.h"
#include "cli/stop_signal.h"
#include "platform/console_output.h"
#include "platform/port_open_failure.h"
#include "platform/program_arguments.h"
#include "platform/standard_streams.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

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
    qvlk::prepareStandardStreams();
    // Held to the end; elsewhere than on Windows it has nothing to do.
    [[maybe_unused]] const qvlk::Utf8Console console;
    qvlk::raiseOpenFileLimit();
    std::ios::sync_with_stdio(true);
    qvlk::watchStopRequests("qvlk");
    const std::vector<std::string> arguments = qvlk::programArguments(argc, argv);
    if (arguments.empty() && qvlk::consoleIsOwnOnly())
        return helpUntilEnter();
    return qvlk::cli::run(arguments, std::cout, std::cerr);
}
