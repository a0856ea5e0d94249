#pragma once
// What the simulator behind a pseudo-terminal has taken off the line, for
// window tests that run their own event loop while the frames cross it.

#include "sim/pty_server.h"

#include <QTest>

#include <cstddef>
#include <vector>

namespace qvlk::test {

inline std::vector<sim::Frame> framesTaken(sim::PtyServer& server)
{
    return server.withModule([](sim::ModuleSim& m) { return m.frames(); });
}

// Waits until the simulator has at least `count` frames (a second at most),
// then a little longer so that a frame too many would show as well.
inline std::vector<sim::Frame> framesTaken(sim::PtyServer& server, std::size_t count)
{
    for (int i = 0; i < 100 && framesTaken(server).size() < count; ++i)
        QTest::qWait(10);
    QTest::qWait(60);
    return framesTaken(server);
}

} // namespace qvlk::test
