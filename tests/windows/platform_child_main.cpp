// A Windows program that tests/windows/wine_console_test.cpp runs on a
// terminal, as the command line will be run: it shows what the platform
// layer made of its command line, or waits to be stopped in one of the ways
// a command can be. It says each step on a line of its own.
//
//   args WORD...           each word as programArguments gives it, in hex
//   stop-before            watches, then waits; no port has started
//   stop-stuck             ports started, then waits for ever
//   stop-held ctrl-c       ports started; holds for 3 s after the stop came
//   stop-held ctrl-break   the same, the console handler given Ctrl-Break

#include "platform/program_arguments.h"
#include "platform/stop_request.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

void say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

int showArguments(int argc, char** argv)
{
    const std::vector<std::string> words = qvlk::programArguments(argc, argv);
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string hex;
        for (unsigned char c : words[i]) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", c);
            hex += digits;
        }
        say("word " + hex);
    }
    return 0;
}

int holdDuringAStop(bool breakKey)
{
    qvlk::markPortsStarted();
    {
        qvlk::StopHold hold;
        say("holding");
        // Wine does not raise Ctrl-Break (GenerateConsoleCtrlEvent refuses
        // it), so the console handler is called as the system calls it.
        if (breakKey)
            std::thread([] { qvlk::takeConsoleEvent(CTRL_BREAK_EVENT); }).detach();
        for (int i = 0; i < 3000 && qvlk::stopRequested() == 0; ++i)
            Sleep(10);
        say("asked " + std::to_string(qvlk::stopRequested()));
        // Longer than a stop waits for the ports when nothing holds it.
        Sleep(3000);
        say("frames out");
    }
    Sleep(60000);
    say("not stopped");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string scenario = argc > 1 ? argv[1] : "";
    if (scenario == "args")
        return showArguments(argc, argv);
    qvlk::watchStopRequests("qvlk");
    if (scenario == "stop-held" && argc > 2)
        return holdDuringAStop(std::string(argv[2]) == "ctrl-break");
    if (scenario == "stop-stuck")
        qvlk::markPortsStarted();
    else if (scenario != "stop-before")
        return 2;
    say("ready");
    Sleep(60000);
    say("not stopped");
    return 0;
}
