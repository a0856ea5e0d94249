#pragma once
// A simulated module on a pseudo-terminal that notes every frame it receives,
// for tests that run a program of the build against it.

#include "sim/pty_server.h"

#include <mutex>
#include <string>
#include <vector>

namespace qvlk::test {

class NotingModule {
public:
    explicit NotingModule(sim::Options options) : server_(options)
    {
        server_.setFrameLog([this](const sim::Frame& frame) {
            std::lock_guard lock(mutex_);
            frames_.push_back(frame);
        });
        path_ = server_.start();
    }
    const std::string& path() const { return path_; }
    std::vector<sim::Frame> frames()
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }

protected:
    sim::PtyServer server_;

private:
    std::string path_;
    std::mutex mutex_;
    std::vector<sim::Frame> frames_;
};

} // namespace qvlk::test
