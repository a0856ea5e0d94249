#pragma once
// A real delay unit for tests whose simulator pulls its line out after a given
// frame (sim::Options::unplugAfter): once the module has that many frames, the
// unit also waits until the line is really gone, so that the tool's next step
// meets a line that is gone however busy the machine is.

#include "serial/delay.h"
#include "sim/pty_server.h"

#include <chrono>
#include <cstddef>
#include <thread>

namespace qvlk::test {

class PullingDelay final : public Delay {
public:
    PullingDelay(sim::PtyServer& server, int afterFrames, std::chrono::milliseconds unit = ClockDelay::kUnit)
        : server_(server), afterFrames_(afterFrames), clock_(unit)
    {}

    void unit() override
    {
        clock_.unit();
        if (pulled_ || frames() < static_cast<std::size_t>(afterFrames_))
            return;
        for (int i = 0; i < 200 && server_.serving(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pulled_ = true;
    }

private:
    std::size_t frames()
    {
        return server_.withModule([](sim::ModuleSim& m) { return m.frames().size(); });
    }

    sim::PtyServer& server_;
    int afterFrames_;
    ClockDelay clock_;
    bool pulled_ = false;
};

} // namespace qvlk::test
