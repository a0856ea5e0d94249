// What each console event stands for. That the program holds a request
// during a write and ends afterwards with its status is seen from outside, on
// a console Wine makes of a terminal (tests/windows/wine_console_test.cpp).

#include "platform/stop_request.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace qvlk {
namespace {

struct EventCase {
    const char* name;
    DWORD event;
    int request;      // 0: left to the system
    const char* says; // stopped by ...
    int status;
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class ConsoleEvent : public ::testing::TestWithParam<EventCase> {};

// Ctrl-C ends with 130 as SIGINT does elsewhere; closing the console as SIGHUP.
TEST_P(ConsoleEvent, StandsForItsRequest)
{
    const EventCase& c = GetParam();
    EXPECT_EQ(stopRequestOfConsoleEvent(c.event), c.request);
    if (c.request == 0) {
        EXPECT_FALSE(takeConsoleEvent(c.event));
        return;
    }
    EXPECT_EQ(stopRequestName(c.request), c.says);
    EXPECT_EQ(stopExitStatus(c.request), c.status);
}

INSTANTIATE_TEST_SUITE_P(Events, ConsoleEvent,
                         ::testing::Values(EventCase{"CtrlC", CTRL_C_EVENT, 2, "Ctrl-C", 130},
                                           EventCase{"CtrlBreak", CTRL_BREAK_EVENT, 21, "Ctrl-Break", 149},
                                           EventCase{"Close", CTRL_CLOSE_EVENT, 1, "closing the console", 129},
                                           EventCase{"Logoff", CTRL_LOGOFF_EVENT, 0, "", 0},
                                           EventCase{"Shutdown", CTRL_SHUTDOWN_EVENT, 0, "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qvlk
