// The dialog's command line: the port it names, the words that end before any
// window (run as a program, without a display), and the log's line for a port
// that did not open.

#include "shell/setup_command_line.h"
#include "support/shell_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace qvlk {
namespace {

using Action = SetupCommandLine::Action;

struct ParseCase {
    const char* name;
    std::vector<std::string> words;
    Action action;
    const char* port;    // the device named, or null
    const char* refusal; // part of the refusal, or null
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class SetupCommandLineParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SetupCommandLineParse, NamesThePortOrWhatIsWrong)
{
    const ParseCase& c = GetParam();
    const SetupCommandLine line = parseSetupCommandLine(c.words);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.port, c.port ? std::optional<std::string>(c.port) : std::nullopt);
    if (c.refusal) {
        EXPECT_NE(line.refusal.find(c.refusal), std::string::npos) << line.refusal;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, SetupCommandLineParse, ::testing::Values(
    ParseCase{"nothing", {}, Action::Run, nullptr, nullptr},
    ParseCase{"long", {"--port", "/dev/ttyUSB0"}, Action::Run, "/dev/ttyUSB0", nullptr},
    ParseCase{"short", {"-p", "COM5"}, Action::Run, "COM5", nullptr},
    ParseCase{"joined", {"--port=/dev/ttyACM0"}, Action::Run, "/dev/ttyACM0", nullptr},
    ParseCase{"name_like_an_option", {"--port", "--help"}, Action::Run, "--help", nullptr},
    ParseCase{"help", {"--help"}, Action::Help, nullptr, nullptr},
    ParseCase{"help_short_after_port", {"-p", "/dev/ttyS1", "-h"}, Action::Help, nullptr, nullptr},
    ParseCase{"version", {"--version"}, Action::Version, nullptr, nullptr},
    ParseCase{"unknown", {"--frobnicate"}, Action::Refused, nullptr, "unknown argument '--frobnicate'"},
    ParseCase{"bare_device", {"/dev/ttyUSB0"}, Action::Refused, nullptr, "unknown argument '/dev/ttyUSB0'"},
    ParseCase{"port_without_device", {"--port"}, Action::Refused, nullptr, "--port needs a DEVICE"},
    ParseCase{"short_without_device", {"-p"}, Action::Refused, nullptr, "-p needs a DEVICE"},
    ParseCase{"empty_device", {"--port="}, Action::Refused, nullptr, "not an empty name"},
    ParseCase{"two_ports", {"-p", "/dev/ttyS1", "-p", "/dev/ttyS2"}, Action::Refused, nullptr, "given twice"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ------------------------------------------------------------ as a program

struct ProgramCase {
    const char* name;
    const char* arguments;
    int status;
    const char* out; // part of standard output, or "" for none at all
    const char* err; // part of standard error, or "" for none at all
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class SetupProgramWords : public ::testing::TestWithParam<ProgramCase> {};

// No display and no platform plugin named: the words must end before Qt
// looks for one (which ends in "Aborted").
TEST_P(SetupProgramWords, EndBeforeAnyWindow)
{
    const ProgramCase& c = GetParam();
    const std::filesystem::path errFile = testing::TempDir() + "qvlk-setup-err-" + c.name + ".txt";
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 '") +
                                QVLK_SETUP_BINARY + "' " + c.arguments + " 2>'" + errFile.string() + "'";
    const auto [status, out] = test::shellRun(command);
    ASSERT_NE(status, -1);
    std::ifstream errStream(errFile);
    const std::string err((std::istreambuf_iterator<char>(errStream)), std::istreambuf_iterator<char>());
    std::filesystem::remove(errFile);

    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << err;
    if (*c.out) {
        EXPECT_NE(out.find(c.out), std::string::npos) << out;
    } else {
        EXPECT_EQ(out, "");
    }
    if (*c.err) {
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
    } else {
        EXPECT_EQ(err, "");
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, SetupProgramWords, ::testing::Values(
    ProgramCase{"help", "--help", 0, "usage: qvlk-setup [--port DEVICE]", ""},
    ProgramCase{"help_short", "-h", 0, "qvlk ports", ""},
    ProgramCase{"version", "--version", 0, "qvlk-setup 1.", ""},
    ProgramCase{"unknown", "--frobnicate", 2, "", "qvlk-setup: unknown argument '--frobnicate'\n\nusage: qvlk-setup"},
    ProgramCase{"port_without_device", "--port", 2, "", "--port needs a DEVICE"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ------------------------------------------------------------ the log's line

struct LineCase {
    const char* name;
    const char* device; // under the scratch folder; "file" is a plain file there
    bool chosen;
    const char* says;
    bool namesTheWayOut; // says how to start on another port
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class PortFailureLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(PortFailureLine, NamesTheDeviceAndWhyInQvlksWords)
{
    const LineCase& c = GetParam();
    const std::filesystem::path dir = testing::TempDir() + "qvlk-setup-line-" + c.name;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "file") << "not a port";
    const std::string device = (dir / c.device).string();
    const OpenResult refused = openSerialDevice(device);
    ASSERT_NE(refused.status, OpenStatus::Opened);

    const std::string line = portFailureLine(device, refused, c.chosen);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(line.rfind("qvlk-setup: " + device + ": " + c.says, 0), 0u) << line;
    EXPECT_EQ(line.find("start qvlk-setup --port DEVICE") != std::string::npos, c.namesTheWayOut) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, PortFailureLine, ::testing::Values(
    LineCase{"missing_default", "ttyS0", false,
             "no such device; 'qvlk ports' lists the serial devices of this machine", true},
    LineCase{"missing_chosen", "ttyUSB0", true, "no such device;", false},
    LineCase{"plain_file", "file", true, "not a serial line (not a character device)", false},
    LineCase{"folder", ".", true, "not a serial line (a directory)", false}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
} // namespace qvlk
