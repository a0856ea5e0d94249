#pragma once
// Ctrl-C, kill and a closed terminal (SIGINT, SIGTERM, SIGHUP) while qvlk
// runs. A stop asked for outside a write takes effect at once; during a write
// sequence's frames it waits until the last frame is out, so that no module is
// left with some words new and the rest old. Either way the program says what
// was written and ends with 128 + the signal's number.

#include "serial/delay.h"

#ifdef _WIN32
#include "platform/stop_request.h"
#endif

#include <string>

namespace qvlk::cli {

// Called once by main, before any other thread starts: the three signals are
// then taken by a thread of their own instead of ending the program.
void watchStopSignals();

// The signal that asked the program to stop, or 0.
int stopSignal();
// As if the signal had come (the watching thread, and tests); 0 clears it.
void askStop(int signal);
// Readable from the moment a stop is asked until it is cleared: for a loop
// that waits on descriptors (qvlk watch) rather than at a delay's unit.
int stopAskedFd();
// "SIGINT", "SIGTERM", "SIGHUP".
std::string signalName(int signal);

// Called as the ports' threads start: a stop that came before ended the
// program at once, with nothing sent; one after lets each port report.
void portsStart();

// Thrown by StoppableDelay at a unit once a stop is asked, outside a hold.
struct Stopped {
    int signal;
};

// The 20 ms unit of a port's exchanges, at which a port's thread stops when
// asked to. Each port has its own.
class StoppableDelay final : public Delay {
public:
    void unit() override;
    std::chrono::milliseconds unitLength() const override { return clock_.unitLength(); }

private:
    friend class StopHeld;
    ClockDelay clock_;
    bool held_ = false;
};

// While one lives, the port's frames go out whatever is asked. A delay other
// than a StoppableDelay (tests) never stops anyway.
class StopHeld {
public:
    explicit StopHeld(Delay& delay);
    ~StopHeld();
    StopHeld(const StopHeld&) = delete;
    StopHeld& operator=(const StopHeld&) = delete;

private:
    StoppableDelay* delay_;
#ifdef _WIN32
    // The console's stop does not end the program while it lives.
    StopHold hold_;
#endif
};

} // namespace qvlk::cli
