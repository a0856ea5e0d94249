#pragma once
// What stop_request.cpp needs of the system; each system's
// stop_request_*.cpp provides it.

#include <string_view>

namespace qvlk {

// Makes the system hand the stop requests to endAfterStop on a thread of
// their own instead of ending the program.
void installStopWatcher();

// Told of each request recorded (0: cleared), for the system's own way of
// waiting on it (stopRequestFd).
void noteStopRequest(int request);

// Ends the process at once from any thread: the text goes straight to
// standard error, no lock is taken and nothing is cleaned up, as another
// thread may hold the streams' locks.
[[noreturn]] void endProcessNow(std::string_view message, int status);

} // namespace qvlk
