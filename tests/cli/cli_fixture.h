#pragma once
// Runs qvlk's commands in-process against simulated modules on pseudo-terminals.

#include "cli/run.h"
#include "serial/settings_exchange.h"
#include "sim/pty_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qvlk::cli::test {

// The five queries of a whole read, as the module takes them.
inline const std::vector<Frame> kReadFrames = {
    {0x12, 1, 0, 0}, {0x12, 3, 0, 0}, {0x12, 9, 0, 0}, {0x12, 5, 0, 0}, {0x15, 5, 0, 0}};

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline CliRun qvlk(const std::vector<std::string>& arguments)
{
    std::ostringstream out, err;
    CliRun r;
    r.status = run(arguments, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

class CliOnLine : public ::testing::Test {
protected:
    sim::PtyServer& server(std::size_t i = 0)
    {
        while (servers_.size() <= i) {
            servers_.push_back(std::make_unique<sim::PtyServer>());
            servers_.back()->start();
        }
        return *servers_[i];
    }
    std::string port(std::size_t i = 0) { return server(i).path(); }

    std::vector<Frame> frames(std::size_t i = 0)
    {
        return server(i).withModule([](sim::ModuleSim& m) { return m.frames(); });
    }
    // The frames once at least count have arrived (a frame sent last, with no
    // reply to wait for, may still be on its way), or after two seconds.
    std::vector<Frame> framesWhenThere(std::size_t count, std::size_t i = 0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (frames(i).size() < count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return frames(i);
    }

    // The five settings words the module holds.
    SettingsWords words(std::size_t i = 0)
    {
        return server(i).withModule([](sim::ModuleSim& m) {
            return SettingsWords{m.reg(1), m.reg(3), m.reg(9), m.reg(5), m.comFormat()};
        });
    }
    void setWords(const SettingsWords& w, std::size_t i = 0)
    {
        server(i).withModule([&](sim::ModuleSim& m) {
            m.setReg(1, w.config);
            m.setReg(3, w.frequency);
            m.setReg(9, w.deviationPower);
            m.setReg(5, w.bandwidth);
            m.setComFormat(w.comFormat);
        });
    }

private:
    std::vector<std::unique_ptr<sim::PtyServer>> servers_;
};

} // namespace qvlk::cli::test
