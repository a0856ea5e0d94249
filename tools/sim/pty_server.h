#pragma once
// Serves a ModuleSim on a pseudo-terminal: the tool opens the slave path as its
// serial device. Runs on its own thread until stopped.

#include "sim/module_sim.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace qvlk::sim {

class PtyServer {
public:
    using FrameLog = std::function<void(const Frame&)>;

    explicit PtyServer(Options options = {});
    ~PtyServer(); // stops
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Opens the pseudo-terminal and starts serving; returns the slave's path.
    // Throws std::runtime_error when no pseudo-terminal can be had.
    std::string start();
    void stop();
    const std::string& path() const { return path_; }

    // Called on the server thread for every complete frame received. The server
    // calls a copy of it, outside the module lock, so it may use withModule().
    void setFrameLog(FrameLog log);

    // Runs f with the module locked (the server thread uses it concurrently).
    template <class F>
    auto withModule(F&& f)
    {
        std::lock_guard lock(mutex_);
        return f(module_);
    }

private:
    void serve();

    ModuleSim module_;
    std::mutex mutex_;
    FrameLog log_;
    std::string path_;
    int master_ = -1;
    int slave_ = -1; // held open so the master never sees a hang-up
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

} // namespace qvlk::sim
