#pragma once
// A window of the program over a real pseudo-terminal, with the simulator on
// the other side and clock delay units: the window opens COM1, which the
// environment points at the simulator's terminal.

#include "serial/delay.h"
#include "serial/link.h"
#include "sim/pty_server.h"
#include "support/frames_on_line.h"
#include "support/recording_boxes.h"
#include "support/scoped_env.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace qvlk::test {

// Window is built from the link alone (TForm1, Program).
template <class Window>
struct WindowOnLine {
    explicit WindowOnLine(sim::Options options = {}) : server(options)
    {
        {
            ScopedEnv port("QVLK_COM1", server.start());
            window = std::make_unique<Window>(link);
        }
        window->show();
    }

    std::vector<sim::Frame> frames(std::size_t count) { return framesTaken(server, count); }
    std::vector<sim::Frame> taken() { return framesTaken(server); }
    void clearFrames()
    {
        server.withModule([](sim::ModuleSim& m) { m.clearFrames(); });
    }
    std::uint16_t reg(int n)
    {
        return server.withModule([n](sim::ModuleSim& m) { return m.reg(n); });
    }

    sim::PtyServer server;
    RecordingBoxes boxes;
    // Longer than the tool's own 20 ms so that a loaded machine still answers
    // within one unit; the 20 ms unit is proven by the exchange tests.
    ClockDelay delay{std::chrono::milliseconds(50)};
    SerialLink link{delay};
    std::unique_ptr<Window> window;
};

} // namespace qvlk::test
