// The installed programs together: qvlk against qvlk-sim, as a script runs them.

#include "cli/exit_status.h"
#include "serial/settings_exchange.h"
#include "sim/pty_server.h"
#include "support/shell_run.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvlk::cli {
namespace {

// qvlk-sim in a process of its own, serving until the test ends.
class SimProcess {
public:
    // Starts the simulator through a shell and blocks until it has printed one line, which is
    // taken as the path of its port. If the pipe fails or the simulator ends before printing, the
    // path stays empty, so tests assert on path() before they use it.
    explicit SimProcess(const std::string& options)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        // In the child, the shell's exec replaces the shell with the simulator, so pid_ is the
        // simulator's own and SIGTERM reaches it directly. The options are not quoted, so the
        // shell splits them into words.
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
        // The parent has closed its copy of the write end by now; otherwise a simulator that died
        // early would never give end of file and this loop would hang. Reading single bytes stops
        // exactly after the newline.
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            path_ += c;
        ::close(out[0]);
    }
    ~SimProcess()
    {
        // The guard matters: kill() with pid -1 addresses every process the user may signal. The
        // waitpid() after it reaps the child, so no zombie is left behind.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& path() const { return path_; }

private:
    // Stays -1 when the pipe could not be made, and is also what fork() returns on failure.
    pid_t pid_ = -1;
    std::string path_;
};

// One finished run: the exit status, or -1 if the command did not exit normally, and what was
// written to standard output.
struct ProgramRun {
    int status;
    std::string out;
};

// environment: "NAME=value ..." put before the program, or empty.
ProgramRun qvlkProgram(const std::string& arguments, const std::string& environment = "")
{
    const test::ShellRun run =
        test::shellRun("env " + environment + " '" + QVLK_CLI_BINARY + "' " + arguments + " 2>/dev/null");
    return {run.exitStatus(), run.out};
}

// ------------------------------------------------------------ help and version

struct WordsCase {
    const char* name;
    const char* program;
    const char* arguments;
    int status;
    std::string out; // all of standard output, or how it begins when it ends in "..."
};

void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }

class ProgramWords : public ::testing::TestWithParam<WordsCase> {};

// Both programs answer -h, --help and --version alike and end at once, with
// nothing on standard error; a flag given a value is refused.
TEST_P(ProgramWords, HelpAndVersionEndAtOnce)
{
    const WordsCase& c = GetParam();
    const std::string errFile = testing::TempDir() + "qvlk-words-" + c.name + ".txt";
    const std::string command =
        std::string("timeout 20 '") + c.program + "' " + c.arguments + " </dev/null 2>'" + errFile + "'";
    const auto [status, out] = test::shellRun(command);
    ASSERT_NE(status, -1);
    std::ifstream errStream(errFile);
    const std::string err((std::istreambuf_iterator<char>(errStream)), std::istreambuf_iterator<char>());
    std::remove(errFile.c_str());

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status) << err;
    if (c.out.ends_with("..."))
        EXPECT_EQ(out.rfind(c.out.substr(0, c.out.size() - 3), 0), 0u) << out;
    else
        EXPECT_EQ(out, c.out);
    EXPECT_EQ(err.empty(), c.status == 0) << err;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ProgramWords, ::testing::Values(
    WordsCase{"qvlk_help", QVLK_CLI_BINARY, "--help", 0, "usage: qvlk COMMAND [options]\n..."},
    WordsCase{"qvlk_h", QVLK_CLI_BINARY, "-h", 0, "usage: qvlk COMMAND [options]\n..."},
    WordsCase{"qvlk_version", QVLK_CLI_BINARY, "--version", 0, "qvlk " QVLK_VERSION "\n"},
    WordsCase{"qvlk_command_version", QVLK_CLI_BINARY, "read --version", 0, "qvlk " QVLK_VERSION "\n"},
    WordsCase{"sim_help", QVLK_SIM_BINARY, "--help", 0, "usage: qvlk-sim [options]\n..."},
    WordsCase{"sim_h", QVLK_SIM_BINARY, "-h", 0, "usage: qvlk-sim [options]\n..."},
    WordsCase{"sim_version", QVLK_SIM_BINARY, "--version", 0, "qvlk-sim " QVLK_VERSION "\n"},
    WordsCase{"sim_version_with_value", QVLK_SIM_BINARY, "--version=1", 2, ""},
    WordsCase{"sim_unknown", QVLK_SIM_BINARY, "-x", 2, ""}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Program, ScriptsSeeTheExitStatusesAndTheJson)
{
    // Register 9 starts as 985C, whose low four bits are power code 12, a code without a named
    // value.
    SimProcess sim("--reg 9=985C");
    ASSERT_FALSE(sim.path().empty());
    const ProgramRun read = qvlkProgram("read --json --port " + sim.path());
    ASSERT_EQ(read.status, kOk);
    const auto j = nlohmann::json::parse(read.out);
    // The same {"code": 12} object that a profile uses for such a value.
    EXPECT_EQ(j["settings"]["power_dBm"], nlohmann::json({{"code", 12}}));
    EXPECT_EQ(j["words"]["deviation_power"], "985C");

    // A power of +3 names no item and is refused as a usage error, unlike the -3 written below.
    EXPECT_EQ(qvlkProgram("write --power 3 --port " + sim.path()).status, kUsage);
    EXPECT_EQ(qvlkProgram("frobnicate").status, kUsage);
    const ProgramRun write = qvlkProgram("write --power -3 --port " + sim.path());
    EXPECT_EQ(write.status, kOk);
    EXPECT_NE(write.out.find("-3 dBm"), std::string::npos) << write.out;
}

TEST(Program, SilentModuleExitsWithNoModuleAlsoBesideAMissingPort)
{
    // The simulator's port exists and can be opened, but no answers come, which is a different
    // failure from a path that does not exist.
    SimProcess sim("--silent");
    ASSERT_FALSE(sim.path().empty());
    EXPECT_EQ(qvlkProgram("read --port " + sim.path()).status, kNoModule);
    // The first port that failed, in the order given, gives the status.
    EXPECT_EQ(qvlkProgram("default --port " + sim.path() + " --port /nonexistent/ttyUSB0").status, kNoModule);
    // The same two ports in the reverse order: now the missing device comes first and decides the
    // status.
    EXPECT_EQ(qvlkProgram("default --port /nonexistent/ttyUSB0 --port " + sim.path()).status, kCannotOpen);
}

TEST(Program, DefaultPortIsTheDialogsPortOne)
{
    SimProcess sim("");
    ASSERT_FALSE(sim.path().empty());
    // No --port is given, so the device has to come from QVLK_COM1.
    const ProgramRun r = qvlkProgram("read --json", "QVLK_COM1=" + sim.path());
    ASSERT_EQ(r.status, kOk);
    EXPECT_EQ(nlohmann::json::parse(r.out)["port"], sim.path());
}

// qvlk as its own process, with its stderr and exit status, and a pid that
// a test may send signals to while it runs.
class QvlkProcess {
public:
    // input: the descriptor to give as its standard input, or -1 for /dev/null.
    explicit QvlkProcess(const std::vector<std::string>& arguments, int input = -1)
    {
        // Only standard error is captured; the child's standard output goes to /dev/null.
        int err[2];
        if (::pipe(err) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(err[1], STDERR_FILENO);
            // Without an input of its own the child gets /dev/null, so a read from standard input
            // ends at once instead of waiting on the terminal of the test run.
            const int in = input >= 0 ? input : ::open("/dev/null", O_RDONLY);
            ::dup2(in, STDIN_FILENO);
            const int out = ::open("/dev/null", O_WRONLY);
            ::dup2(out, STDOUT_FILENO);
            // execv() takes pointers to non-const characters, hence the casts. The strings stay
            // alive in the child's copy of the parent's memory until the program is replaced.
            std::vector<char*> argv{const_cast<char*>(QVLK_CLI_BINARY)};
            for (const std::string& a : arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            // execv() finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            ::execv(QVLK_CLI_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(err[1]);
        err_ = err[0];
    }
    ~QvlkProcess()
    {
        if (pid_ > 0 && status_ < -1) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        // Still -1 when the pipe could not be made.
        if (err_ >= 0)
            ::close(err_);
    }
    pid_t pid() const { return pid_; }
    // Waits for the end: the exit status, or -signal when a signal ended it.
    int wait()
    {
        char buffer[4096];
        // Standard error is read to its end before waitpid(); the other way round, a child blocked
        // on a full pipe would never exit and the test would hang.
        for (ssize_t n; (n = ::read(err_, buffer, sizeof buffer)) > 0;)
            stderr_.append(buffer, static_cast<std::size_t>(n));
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Exiting and being killed stay distinct: a program that catches SIGINT and exits with 130
        // gives 130, while one ended by the signal itself gives -2. The signal tests rely on this.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1;
        return status_;
    }
    // Filled by wait(), so it is empty before that call.
    const std::string& err() const { return stderr_; }
    // Waits until the process blocks the signal (it has set up its handling), at most five seconds.
    bool blocks(int signal) const
    {
        // 500 rounds with a pause of 10 ms make up the five seconds.
        for (int i = 0; i < 500; ++i) {
            // Linux lists the blocked signals here as a hexadecimal mask in which signal n is bit
            // n - 1: SIGINT is 2, so its bit has the value 0x2. The file is opened anew in each
            // round to get the current state.
            std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("SigBlk:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1)
                    return true;
            ::usleep(10 * 1000);
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    int err_ = -1;
    int status_ = -1000;
    std::string stderr_;
};

// Collects the simulated module's words in the order of SettingsWords, which is not the numeric
// order of the registers: 1, 3, 9, 5 and then the serial format.
SettingsWords heldWords(sim::PtyServer& server)
{
    return server.withModule([](sim::ModuleSim& m) {
        return SettingsWords{m.reg(1), m.reg(3), m.reg(9), m.reg(5), m.comFormat()};
    });
}

struct SignalCase {
    const char* name;
    Frame at; // the frame whose arrival sends the signal
    int signal;
    // The words the module must hold at the end: all new once writing had begun, all old if the
    // signal came during the read.
    SettingsWords after;
    const char* says;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class Signals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(Signals, NeverCutAWriteAndEndWithOwnStatus)
{
    sim::PtyServer server;
    server.start();
    std::atomic<pid_t> target{0};
    server.setFrameLog([&](const Frame& f) {
        if (f == GetParam().at && target.load() > 0)
            ::kill(target.exchange(0), GetParam().signal);
    });
    // Every word changes, so a write cut anywhere would leave some new and the rest old.
    QvlkProcess qvlk({"write", "--frequency", "868.35", "--power", "-6", "--bandwidth", "67", "--baud", "4800",
                      "--port", server.path()});
    target = qvlk.pid();
    EXPECT_EQ(qvlk.wait(), 128 + GetParam().signal) << qvlk.err();
    EXPECT_EQ(heldWords(server), GetParam().after);
    EXPECT_NE(qvlk.err().find(GetParam().says), std::string::npos) << qvlk.err();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, Signals, ::testing::Values(
    SignalCase{"sigint_at_the_first_write", {0x13, 1, 0x80, 0xE8}, SIGINT,
               {0x80E8, 0xA686, 0x9852, 0x94C0, 0x4300},
               "stopped by SIGINT; the five words 80E8 A686 9852 94C0 4300 were written, not verified"},
    SignalCase{"sighup_at_the_fourth_write", {0x13, 5, 0x94, 0xC0}, SIGHUP,
               {0x80E8, 0xA686, 0x9852, 0x94C0, 0x4300}, "stopped by SIGHUP; the five words"},
    SignalCase{"sigterm_during_the_read", {0x12, 9, 0, 0}, SIGTERM,
               {0x80D8, 0xA620, 0x9850, 0x94A0, 0x5300}, "stopped by SIGTERM; nothing was written to the module"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Program, SignalBeforeAnyPortEndsAtOnceWithNothingSent)
{
    sim::PtyServer server;
    server.start();
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    // The profile never comes: qvlk waits on its standard input.
    QvlkProcess qvlk({"import", "-", "--port", server.path()}, input[0]);
    ::close(input[0]);
    // Signalling earlier could hit the process before it has set up its handling; the default
    // action would then end it, and wait() would return -2 instead of 130.
    ASSERT_TRUE(qvlk.blocks(SIGINT));
    ::kill(qvlk.pid(), SIGINT);
    EXPECT_EQ(qvlk.wait(), 128 + SIGINT);
    ::close(input[1]);
    EXPECT_NE(qvlk.err().find("stopped by SIGINT; nothing was sent"), std::string::npos) << qvlk.err();
    // Not even a read query may have reached the module.
    EXPECT_TRUE(server.withModule([](sim::ModuleSim& m) { return m.frames().empty(); }));
}

TEST(Program, ProfileFromStandardInput)
{
    // Both commands that take a profile from "-" run with the same text; the second also sets a
    // field by option.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"import", "-"}, {"write", "--profile", "-", "--band", "868"}}) {
        // A new simulator for each command, so the second does not start from the words the first
        // one wrote.
        sim::PtyServer server;
        server.start();
        // A writable array, because mkstemp() replaces the X characters in place.
        char name[] = "/tmp/qvlk-stdin-XXXXXX";
        const int fd = ::mkstemp(name);
        ASSERT_GE(fd, 0);
        const std::string profile = R"({"format":"qvlk-profile","version":1,"settings":{"power_dBm":-9}})";
        // The file is rewound after this write because the child shares the file offset; without
        // that it would start at the end and read an empty profile.
        ASSERT_EQ(::write(fd, profile.data(), profile.size()), static_cast<ssize_t>(profile.size()));
        ::lseek(fd, 0, SEEK_SET);
        std::vector<std::string> arguments = command;
        arguments.insert(arguments.end(), {"--port", server.path()});
        QvlkProcess qvlk(arguments, fd);
        EXPECT_EQ(qvlk.wait(), kOk) << qvlk.err();
        ::close(fd);
        ::unlink(name);
        // -9 dBm is code 3, which replaces the low four bits of the module's 9850; the deviation
        // in the digit above stays 5.
        EXPECT_EQ(heldWords(server).deviationPower, 0x9853) << command.front();
    }
}

// A standard stream the caller closed: the port opened next would take its
// descriptor, and what was meant for the stream would go to the module.
struct ClosedCase {
    const char* name;
    const char* arguments;
    // Shell text placed after the arguments; ">&-" closes standard output and "2>&-" closes
    // standard error before the program starts.
    const char* redirections;
    int status;
};

void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.name; }

class ClosedStream : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedStream, SendsTheModuleNothingMeantForIt)
{
    sim::PtyServer server;
    server.start();
    // Run by the shell rather than by QvlkProcess, which always gives its child open standard
    // streams.
    const std::string command = std::string("'") + QVLK_CLI_BINARY + "' " + GetParam().arguments + " --port " +
                                server.path() + " " + GetParam().redirections;
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << status;
    // A backup or export that cannot be written is a file error, while a trace that cannot be
    // shown does not make the read fail.
    EXPECT_EQ(WEXITSTATUS(status), GetParam().status);
    // The read's five queries and nothing else.
    const std::vector<Frame> read = {
        {0x12, 1, 0, 0}, {0x12, 3, 0, 0}, {0x12, 9, 0, 0}, {0x12, 5, 0, 0}, {0x15, 5, 0, 0}};
    // The whole list is compared, so a single stray frame fails the test, and so does a write that
    // goes ahead although its backup could not be saved.
    EXPECT_EQ(server.withModule([](sim::ModuleSim& m) { return m.frames(); }), read);
    EXPECT_EQ(heldWords(server), (SettingsWords{0x80D8, 0xA620, 0x9850, 0x94A0, 0x5300}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ClosedStream, ::testing::Values(
    ClosedCase{"backup_to_closed_stdout", "write --band 868 --backup -", ">&- 2>/dev/null", kFileError},
    ClosedCase{"export_to_closed_stdout", "export -", ">&- 2>/dev/null", kFileError},
    ClosedCase{"trace_to_closed_stderr", "read --trace", ">/dev/null 2>&-", kOk}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Program, DefaultPortThatFailsSaysItWasTheDefault)
{
    // Whatever the machine's first serial port is (absent, not ours, silent),
    // the message says where the port came from and how to find the module.
    const ProgramRun r = qvlkProgram("read --json", "-u QVLK_COM1");
    EXPECT_TRUE(r.status == kCannotOpen || r.status == kNotSerial || r.status == kNoModule) << r.status;
    // A failed read still prints JSON on standard output, with the reason under "error".
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_NE(j["error"].get<std::string>().find("this is the default port, as QVLK_COM1 is not set"),
              std::string::npos)
        << j.dump();
    EXPECT_NE(j["error"].get<std::string>().find("'qvlk ports --probe'"), std::string::npos) << j.dump();
}

// More ports than the soft limit of open files (Debian's default is 1024; a
// lower one here, as every simulated module takes an inotify instance of the
// user's 1024 while it runs): the soft limit is raised to the hard one; past
// the hard one nothing is opened.
TEST(Program, PortsBeyondTheSoftLimitOfOpenFilesRunAndBeyondTheHardOneAreRefused)
{
    constexpr std::size_t kPorts = 300;
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    if (own.rlim_max < 3 * kPorts)
        GTEST_SKIP() << "this process may open only " << own.rlim_max << " files, too few for " << kPorts << " modules";
    own.rlim_cur = own.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &own);
    std::vector<std::unique_ptr<sim::PtyServer>> modules;
    std::string ports;
    for (std::size_t i = 0; i < kPorts; ++i) {
        modules.push_back(std::make_unique<sim::PtyServer>());
        modules.back()->start();
        ports += " --port " + modules.back()->path();
    }
    const auto runWithLimit = [&](const std::string& limit) {
        const test::ShellRun run =
            test::shellRun("prlimit --nofile=" + limit + " '" + QVLK_CLI_BINARY + "' read --json" + ports + " 2>&1");
        return ProgramRun{run.exitStatus(), run.out};
    };

    const ProgramRun refused = runWithLimit("256:256");
    EXPECT_EQ(refused.status, kCannotOpen);
    EXPECT_NE(refused.out.find("300 ports at once need more open files"), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find("the limit is 256 (ulimit -n)"), std::string::npos) << refused.out;
    std::size_t framesSent = 0;
    for (const auto& m : modules)
        framesSent += m->withModule([](sim::ModuleSim& s) { return s.frames().size(); });
    EXPECT_EQ(framesSent, 0u);

    // Every port opens. A module of 300 answering late on a loaded machine
    // is no concern here; one port left without a descriptor would be.
    const ProgramRun read = runWithLimit("256:" + std::to_string(4 * kPorts));
    std::size_t results = 0, opened = 0;
    std::istringstream lines(read.out);
    for (std::string line; std::getline(lines, line);) {
        ++results;
        opened += line.find("\"status\":3") == std::string::npos;
    }
    EXPECT_EQ(results, kPorts) << read.out.substr(0, 2000);
    EXPECT_EQ(opened, kPorts) << read.out.substr(0, 2000);
    EXPECT_TRUE(read.status == kOk || read.status == kNoModule) << read.status;
}

} // namespace
} // namespace qvlk::cli
