// qvlk: the QV-LK module from the command line, for scripts and production lines.

#include "cli/run.h"
#include "cli/stop_signal.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv)
{
    // A reader of the output that went away (qvlk read | head -1) makes the
    // writes fail instead of ending the program in the middle of an exchange.
    std::signal(SIGPIPE, SIG_IGN);
    std::ios::sync_with_stdio(true);
    qvlk::cli::watchStopSignals();
    return qvlk::cli::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
