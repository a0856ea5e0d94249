#pragma once
// A port's stop: Ctrl-C, kill and a closed terminal (SIGINT, SIGTERM, SIGHUP),
// as platform/stop_request.h takes them, are seen at the port's next delay
// unit. A stop asked for outside a write takes effect at once; during a write
// sequence's frames it waits until the last frame is out, so that no module is
// left with some words new and the rest old. Either way the program says what
// was written and ends with 128 + the signal's number.

#include "platform/stop_request.h"
#include "serial/delay.h"

namespace qvlk::cli {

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
    // A stop does not end the program while it lives.
    StopHold hold_;
};

} // namespace qvlk::cli
