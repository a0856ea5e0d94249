#pragma once
// A command line run by the shell, as a script runs a program: its standard
// output read whole, and its wait status.

#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace qvlk::test {

struct ShellRun {
    int waitStatus = -1; // as waitpid gives it; -1 when the shell could not start
    std::string out;
    // The exit status, or -1 when it did not exit (a signal ended it).
    int exitStatus() const { return waitStatus >= 0 && WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }
};

inline ShellRun shellRun(const std::string& command)
{
    ShellRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.out.append(buffer, n);
    run.waitStatus = ::pclose(pipe);
    return run;
}

} // namespace qvlk::test
