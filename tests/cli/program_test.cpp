// The installed programs together: qvlk against qvlk-sim, as a script runs them.

#include "cli/exit_status.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace qvlk::cli {
namespace {

// qvlk-sim in a process of its own, serving until the test ends.
class SimProcess {
public:
    explicit SimProcess(const std::string& options)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execl("/bin/sh", "sh", "-c", (std::string("exec '") + QVLK_SIM_BINARY + "' " + options).c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            path_ += c;
        ::close(out[0]);
    }
    ~SimProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& path() const { return path_; }

private:
    pid_t pid_ = -1;
    std::string path_;
};

struct ProgramRun {
    int status;
    std::string out;
};

// environment: "NAME=value ..." put before the program, or empty.
ProgramRun qvlkProgram(const std::string& arguments, const std::string& environment = "")
{
    const std::string command =
        "env " + environment + " '" + QVLK_CLI_BINARY + "' " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(Program, ScriptsSeeTheExitStatusesAndTheJson)
{
    SimProcess sim("--reg 9=985C");
    ASSERT_FALSE(sim.path().empty());
    const ProgramRun read = qvlkProgram("read --json --port " + sim.path());
    ASSERT_EQ(read.status, kOk);
    const auto j = nlohmann::json::parse(read.out);
    EXPECT_EQ(j["settings"]["power_dBm"], nlohmann::json({{"code", 12}}));
    EXPECT_EQ(j["words"]["deviation_power"], "985C");

    EXPECT_EQ(qvlkProgram("write --power 3 --port " + sim.path()).status, kUsage);
    EXPECT_EQ(qvlkProgram("frobnicate").status, kUsage);
    const ProgramRun write = qvlkProgram("write --power -3 --port " + sim.path());
    EXPECT_EQ(write.status, kOk);
    EXPECT_NE(write.out.find("-3 dBm"), std::string::npos) << write.out;
}

TEST(Program, SilentModuleExitsWithNoModuleAlsoBesideAMissingPort)
{
    SimProcess sim("--silent");
    ASSERT_FALSE(sim.path().empty());
    EXPECT_EQ(qvlkProgram("read --port " + sim.path()).status, kNoModule);
    // The first port that failed, in the order given, gives the status.
    EXPECT_EQ(qvlkProgram("default --port " + sim.path() + " --port /nonexistent/ttyUSB0").status, kNoModule);
    EXPECT_EQ(qvlkProgram("default --port /nonexistent/ttyUSB0 --port " + sim.path()).status, kCannotOpen);
}

TEST(Program, DefaultPortIsTheDialogsPortOne)
{
    SimProcess sim("");
    ASSERT_FALSE(sim.path().empty());
    const ProgramRun r = qvlkProgram("read --json", "QVLK_COM1=" + sim.path());
    ASSERT_EQ(r.status, kOk);
    EXPECT_EQ(nlohmann::json::parse(r.out)["port"], sim.path());
}

} // namespace
} // namespace qvlk::cli
