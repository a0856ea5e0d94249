/*
 * Runs one thread per present device and gathers the results in a single loop. The loop turns
 * device changes into slot states and starts threads; each thread configures its port, queues the
 * outcome under the mutex and wakes the loop, which joins it, tallies it and reports it. Slots,
 * threads and summary belong to the loop's thread alone, so only the queue needs the lock. A stop
 * signal, a reached count or an unrecorded result ends new starts, and the loop returns once the
 * running threads are collected.
 */
#include "cli/watch/watch_loop.h"

#include "cli/exit_status.h"
#include "platform/loop_wait.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace qvlk::cli {
namespace {

using Clock = std::chrono::steady_clock;

class Watch {
public:
    Watch(const Configure& configure, const Report& report, std::optional<std::size_t> count)
        : configure_(configure), report_(report), count_(count)
    {}
    // Matters when an exception leaves run(): destroying a thread that is still joinable would end
    // the program.
    ~Watch()
    {
        stop_.request_stop();
        for (auto& [_, thread] : threads_)
            thread.join();
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    WatchSummary run(DeviceWatcher& watcher, int stopFd)
    {
        for (const DeviceChange& change : watcher.present())
            changed(change);
        // Stopping alone is not enough: threads still at work must deliver their outcomes first.
        while (!(stopping_ && threads_.empty())) {
            const Woken woken = wait_.wait(watcher.fds(), watcher.pollInterval(), stopFd, stopping_);
            if (woken.stop)
                stopAll();
            if (woken.woken)
                collect();
            if (woken.ready)
                for (const DeviceChange& change : watcher.take())
                    changed(change);
        }
        return summary_;
    }

private:
    // A port's state between events. Gone and back while busy sets goneSince, then again, so
    // collect() starts it anew; gone once more clears again.
    struct Slot {
        bool busy = false;
        bool done = false;      // a result came and the device has not gone since
        bool goneSince = false; // gone while busy
        bool again = false;     // and back
    };

    void stopAll()
    {
        stopping_ = true;
        stop_.request_stop();
    }

    void changed(const DeviceChange& change)
    {
        Slot& slot = slots_[change.path];
        if (!change.present) {
            slot.done = false;
            slot.again = false;
            slot.goneSince = slot.busy;
            return;
        }
        // A busy port that was never gone is a repeated report and leaves again false. A done port
        // is left alone until it goes.
        if (slot.busy)
            slot.again = slot.goneSince;
        else if (!slot.done && !stopping_)
            start(change.path);
    }

    void start(const std::string& port)
    {
        slots_[port] = Slot{.busy = true};
        // The lambda copies the port's name, as the caller's string may be gone before the thread
        // ends.
        threads_[port] = std::thread([this, port, token = stop_.get_token()] { configureOne(port, token); });
    }

    void configureOne(const std::string& port, const std::stop_token& token)
    {
        const auto began = Clock::now();
        WatchOutcome outcome{port, std::nullopt};
        // One port's trouble (a file system error, memory) is that port's failure alone.
        try {
            outcome.record = configure_(port, token);
        } catch (const std::exception& e) {
            outcome.record = WatchRecord{};
            outcome.record->result.port = port;
            outcome.record->result.status = kFileError;
            outcome.record->result.error = std::string("stopped: ") + e.what();
        }
        // No record means the stop came first, so there is nothing to time.
        if (outcome.record) {
            outcome.record->time = std::chrono::system_clock::now();
            outcome.record->duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
        }
        {
            const std::lock_guard lock(mutex_);
            finished_.push_back(std::move(outcome));
        }
        // After the push, so the woken loop finds the outcome in the queue.
        wait_.wake();
    }

    void collect()
    {
        std::vector<WatchOutcome> finished;
        {
            const std::lock_guard lock(mutex_);
            finished.swap(finished_);
        }
        for (const WatchOutcome& outcome : finished) {
            // Joined and erased before start() can reuse the entry: assigning over a joinable
            // thread ends the program.
            threads_[outcome.port].join();
            threads_.erase(outcome.port);
            tally(outcome);
        }
        const std::vector<bool> kept = report_(finished);
        for (std::size_t i = 0; i < finished.size(); ++i) {
            const WatchOutcome& outcome = finished[i];
            // A result the report gives no answer for counts as not recorded.
            if (i >= kept.size() || !kept[i]) {
                summary_.notRecorded.push_back(outcome.port);
                stopAll();
            }
            Slot& slot = slots_[outcome.port];
            const bool again = slot.again;
            slot = Slot{.done = !slot.goneSince};
            // The whole batch is already tallied: with a count of 5, 4 results and a batch of 2
            // make 6, and no port of the batch restarts.
            if (count_ && results_ >= *count_)
                stopAll();
            if (again && !stopping_)
                start(outcome.port);
        }
    }

    void tally(const WatchOutcome& outcome)
    {
        if (!outcome.record) {
            summary_.stoppedPorts.push_back(outcome.port);
            return;
        }
        ++results_;
        const PortResult& r = outcome.record->result;
        if (r.status != kOk) {
            ++summary_.failed;
            summary_.failedPorts.push_back(outcome.port);
            // The first failure sets the status; later ones only add to the count and the list.
            if (summary_.status == kOk)
                summary_.status = r.status;
        } else if (r.unchanged) {
            ++summary_.unchanged;
        } else {
            ++summary_.configured;
        }
    }

    const Configure& configure_;
    const Report& report_;
    const std::optional<std::size_t> count_;
    std::size_t results_ = 0;
    bool stopping_ = false;
    std::stop_source stop_;
    LoopWait wait_;
    std::mutex mutex_;
    std::vector<WatchOutcome> finished_;
    std::map<std::string, Slot> slots_;
    std::map<std::string, std::thread> threads_;
    WatchSummary summary_;
};

} // namespace

WatchSummary watchDevices(DeviceWatcher& watcher, int stopFd, const Configure& configure, const Report& report,
                          std::optional<std::size_t> count)
{
    Watch watch(configure, report, count);
    return watch.run(watcher, stopFd);
}

} // namespace qvlk::cli
