#pragma once
// Serves a ModuleSim on a pseudo-terminal: the tool opens the slave path as its
// serial device. Runs on its own thread until stopped.
//
// A tool that is killed leaves the line in the exclusive mode it set, and with
// the master open the kernel never clears it: every later open but root's would
// be refused. The server clears it whenever someone closes the slave.

#include "platform/file_descriptor_posix.h"
#include "sim/module_sim.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace qvlk::sim {

class PtyServer {
public:
    using FrameLog = std::function<void(const Frame&)>;

    explicit PtyServer(Options options = {});
    ~PtyServer(); // stops
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Opens the pseudo-terminal and starts serving; returns the slave's path.
    // Throws std::runtime_error when no pseudo-terminal can be had, or the
    // link cannot be made.
    std::string start();
    // Stops serving and closes the pseudo-terminal: the tool's end hangs up as
    // when a USB adapter is pulled out, and the link goes. The module keeps
    // its words; start() puts a new line in (a new path, the link follows).
    void stop();
    const std::string& path() const { return path_; }
    // False before start(), after stop(), and once Options::unplugAfter pulled the line.
    bool serving() const { return running_; }

    // A fixed name for the line: start() makes `link` a symbolic link to the
    // pseudo-terminal (replacing only an earlier symbolic link), and it is
    // removed whenever the line goes, as long as it still points at it.
    void setLink(std::string link) { link_ = std::move(link); }

    // Answer bytes the line has not taken yet: non-zero while a flood waits
    // for a tool that does not read.
    std::size_t unsentBytes() const { return unsent_; }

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
    enum class Wake { Ready, Stopped };

    // What one read from the line did to the module, taken under its lock.
    struct Taken {
        std::vector<std::uint8_t> reply;
        std::vector<Frame> fresh;
        FrameLog log;
        int delayMs = 0;
        bool pull = false;
    };

    void openLine();
    void watchCloses();
    void openWakePipe();
    void closeAll();
    void serve();
    void serveLine();
    Taken take(std::span<const std::uint8_t> bytes);
    // Writes the whole reply, waiting while the tool is not reading.
    Wake send(const std::vector<std::uint8_t>& reply);
    // Waits for `events` on the master (none: a plain sleep), giving the line's
    // exclusive mode back whenever a tool closes it, until stop() is asked for.
    Wake wait(short events, int timeoutMs);
    void followCloses();
    // The line pulled out from the server thread itself (Options::unplugAfter).
    void pullLine();

    ModuleSim module_;
    std::mutex mutex_;
    FrameLog log_;
    std::string path_;
    std::string link_;
    std::size_t framesTaken_ = 0; // over the whole run, across new lines
    bool pulledOnce_ = false;
    FileDescriptor master_;
    // Held open: it is the only way to clear exclusive mode once the tool has
    // gone, and the master never sees a hang-up between tools.
    FileDescriptor slave_;
    FileDescriptor closeWatch_; // closes of the slave by others
    FileDescriptor wakeRead_;
    FileDescriptor wakeWrite_;
    std::atomic<std::size_t> unsent_{0};
    std::atomic<bool> running_{false};
    std::thread thread_;
};

} // namespace qvlk::sim
