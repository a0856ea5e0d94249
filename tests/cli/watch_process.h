#pragma once
// qvlk watch and qvlk-sim as processes of their own, with their output read
// line by line, and the folder a --port glob names, where the links appear.

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qvlk::cli::test {

using qvlk::test::TempDir;
using std::chrono::milliseconds;

// Lines from a pipe, each within a time limit.
class LineReader {
public:
    explicit LineReader(int fd = -1) : fd_(fd) {}
    // The deadline is fixed on entry and covers the whole line however many reads it takes. A
    // timeout, end of file and a failed read all give nullopt; an unfinished line stays in buffer_
    // for the next call.
    std::optional<std::string> line(milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (true) {
            // Looked at before polling: one read can bring several lines, and a poll would then
            // wait for output that is already here.
            if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string text = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return text;
            }
            const auto left = std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char chunk[4096];
            const auto n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_;
    std::string buffer_;
};

// A program of the build in a process of its own, its output on pipes.
class ChildProcess {
public:
    ChildProcess(const std::string& program, std::vector<std::string> arguments)
    {
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 1);
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // The test's own blocked signals would be the program's too.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        if (::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        outFd_ = out[0];
        errFd_ = err[0];
        out_ = LineReader(outFd_);
        err_ = LineReader(errFd_);
    }
    ~ChildProcess()
    {
        {
            const std::lock_guard lock(mutex_);
            if (pid_ > 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
            }
        }
        ::close(outFd_);
        ::close(errFd_);
    }

    std::optional<std::string> errLine(milliseconds timeout) { return err_.line(timeout); }
    std::optional<std::string> outLine(milliseconds timeout = milliseconds(15000)) { return out_.line(timeout); }
    // From any thread (a simulator's frame log signals it). Never once it was
    // reaped: its number may be another process's by then, and -1 is all of them.
    void signal(int sig)
    {
        const std::lock_guard lock(mutex_);
        if (pid_ > 0)
            ::kill(pid_, sig);
    }
    pid_t pid()
    {
        const std::lock_guard lock(mutex_);
        return pid_;
    }

    // The exit status once it ended within the time, else -1 (and it is killed).
    int exitStatus(milliseconds timeout = milliseconds(15000))
    {
        const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid(), 0));
        pollfd p{ended, POLLIN, 0};
        const bool done = ended >= 0 && ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
        if (ended >= 0)
            ::close(ended);
        if (!done)
            return -1;
        int status = 0;
        {
            const std::lock_guard lock(mutex_);
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    std::mutex mutex_; // pid_, and the process's reaping against a signal to it
    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    LineReader out_, err_;
};

class WatchProcess : public ChildProcess {
public:
    explicit WatchProcess(std::vector<std::string> arguments)
        : ChildProcess(QVLK_CLI_BINARY, withWatch(std::move(arguments)))
    {}

    // True once the program watches: plugging in before that would test the scan at start.
    bool ready(milliseconds timeout = milliseconds(5000))
    {
        // The limit holds for each line, not for the whole wait, and the lines read here are gone
        // for errLine().
        while (const auto text = errLine(timeout))
            if (text->find("watching") != std::string::npos)
                return true;
        return false;
    }

private:
    // Static because it runs before the base class is constructed.
    static std::vector<std::string> withWatch(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "watch");
        return arguments;
    }
};

} // namespace qvlk::cli::test
