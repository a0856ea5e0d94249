#pragma once
// The user's ways of stopping a command: Ctrl-C, Ctrl-Break and closing the
// console on Windows (SIGINT, SIGTERM and SIGHUP elsewhere). A stop asked for
// before any port was opened ends the program at once, with nothing sent.
// After that the ports are left to stop and report at their next step; while
// a hold lives (a write sequence's frames) nothing ends the program, so that
// no module is left with some words new and the rest old. The program ends
// with stopExitStatus of the request.

#include <string>
#include <string_view>

namespace qvlk {

// A request is a signal number (SIGINT 2); on Windows Ctrl-C is 2 as well,
// Ctrl-Break 21 (SIGBREAK) and closing the console 1, as SIGHUP is elsewhere.
inline constexpr int kStopCtrlC = 2;
inline constexpr int kStopCtrlBreak = 21;
inline constexpr int kStopConsoleClosed = 1;

// Called once by main, before any other thread starts: from then on the
// requests no longer end the program as the system would; they are taken on
// a thread of their own, and the messages start with "program: ".
void watchStopRequests(const std::string& program);

// The request that asked the program to stop, or 0.
int stopRequested();
// As if the request had come (the watching thread, and tests); 0 clears it.
void requestStop(int request);
// Readable from the moment a stop is asked until it is cleared, for a loop
// that waits on descriptors (qvlk watch); -1 on Windows, which has none.
int stopRequestFd();
// "Ctrl-C", "Ctrl-Break", "closing the console" (Windows); "SIGINT", ... elsewhere.
std::string stopRequestName(int request);
// 128 + the request: 130 for Ctrl-C, as for SIGINT.
int stopExitStatus(int request);

// Called as the ports' threads start: from then on a stop leaves them time
// to report before it ends the program.
void markPortsStarted();

// While one lives, a stop does not end the program.
class StopHold {
public:
    StopHold();
    ~StopHold();
    StopHold(const StopHold&) = delete;
    StopHold& operator=(const StopHold&) = delete;
};

// What the watching thread does with a request it has taken: it records it
// and ends the program as said above; it never returns.
[[noreturn]] void endAfterStop(int request);

#ifdef _WIN32
// The request a console event stands for (CTRL_C_EVENT and the like), 0 for
// one the program leaves to the system (logging off, shutting down).
int stopRequestOfConsoleEvent(unsigned long event);
// What the console handler does with an event: false for one left to the
// system. For a request it never returns: the first ends the program (see
// endAfterStop), a later one waits for that end.
bool takeConsoleEvent(unsigned long event);
#endif

} // namespace qvlk
