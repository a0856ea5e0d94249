// Ports that cannot serve a command: a line that fails part way, a device the
// user may not open, and the listing of this machine's serial devices.

#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/ports/port_list.h"
#include "cli/ports/port_open.h"
#include "platform/port_open_failure.h"
#include "sim/sim_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvlk::cli {
namespace {

namespace fs = std::filesystem;

// The job run on a line whose write of frame failingWrite (from 1) fails.
PortResult runFailingAt(Job& job, const std::shared_ptr<sim::ModuleSim>& module, int failingWrite)
{
    job.open = [=](const std::string&) {
        auto line = std::make_unique<sim::SimDevice>(module);
        line->failAt(sim::SimDevice::Operation::Write, failingWrite);
        return OpenResult{OpenStatus::Opened, std::move(line)};
    };
    return runOnPort(job, "/dev/ttyUSB0");
}

struct LineCase {
    const char* name;
    int failingWrite;       // the frame, from 1, whose write fails
    std::size_t framesSent; // the frames that reached the module before it
    std::uint16_t power;    // register 9 afterwards
    const char* says;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineFailure : public ::testing::TestWithParam<LineCase> {};

// Wherever the line goes, the status is 7 and the message says what was
// written: nothing, perhaps a part, or all five words without their check.
TEST_P(LineFailure, StopsAndSaysWhatWasWritten)
{
    auto module = std::make_shared<sim::ModuleSim>();
    Job job;
    job.command = findCommand("write", "");
    job.request.positions[OptionList::Power] = 3;
    const PortResult r = runFailingAt(job, module, GetParam().failingWrite);
    EXPECT_EQ(r.status, kLineFailed);
    EXPECT_NE(r.error.find("the line failed during the exchange"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(GetParam().says), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find("did not take the write"), std::string::npos) << r.error;
    EXPECT_EQ(module->frames().size(), GetParam().framesSent);
    EXPECT_EQ(module->reg(9), GetParam().power);
}

// The read's five queries, the five write frames, then the verifying read.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, LineFailure, ::testing::Values(
    LineCase{"during_the_first_read", 2, 1, 0x9850, "; nothing was written"},
    LineCase{"during_the_write_frames", 7, 6, 0x9850, "the write may have been taken in part"},
    LineCase{"during_the_verifying_read", 12, 11, 0x9853,
             "the five words were written, but the read that verifies them stopped"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A line that fails part way through default or chip write: the message says
// what went out, and what to run to see what the module holds.
struct CommandLineCase {
    const char* name;
    const char* command;
    const char* subcommand;
    int failingWrite;       // the frame, from 1, whose write fails
    std::size_t framesSent; // the frames that reached the module before it
    const char* says;
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineFailure : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineFailure, SaysWhatWentOut)
{
    auto module = std::make_shared<sim::ModuleSim>();
    Job job;
    job.command = findCommand(GetParam().command, GetParam().subcommand);
    ASSERT_NE(job.command, nullptr);
    const PortResult r = runFailingAt(job, module, GetParam().failingWrite);
    EXPECT_EQ(r.status, kLineFailed);
    EXPECT_NE(r.error.find("the line failed during the exchange"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(GetParam().says), std::string::npos) << r.error;
    EXPECT_EQ(module->frames().size(), GetParam().framesSent);
}

// default: the probe, the restore frame, then the read back. chip write: 13
// queries, the 13 words, 13 queries that verify them.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, CommandLineFailure, ::testing::Values(
    CommandLineCase{"default_at_its_probe", "default", "", 1, 0,
                    "the restore frame was not sent; the module keeps its settings"},
    CommandLineCase{"default_at_the_restore_frame", "default", "", 2, 1,
                    "the restore frame was not sent: run 'qvlk read' to see what the module holds"},
    CommandLineCase{"default_reading_back", "default", "", 3, 2,
                    "the restore frame was sent, but reading the settings back stopped"},
    CommandLineCase{"chip_write_during_the_words", "chip", "write", 13 + 3, 13 + 2,
                    "the write may have been taken in part: run 'qvlk chip read' to see what the chip holds"},
    CommandLineCase{"chip_write_at_its_first_word", "chip", "write", 13 + 1, 13,
                    "the write may have been taken in part: run 'qvlk chip read' to see what the chip holds"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ------------------------------------------------------------ permission

// The advice a user without access gets, found by a process that really lacks
// the permission: run as root, the check drops to an unprivileged user first.
TEST(Permission, NamesTheDevicesGroupAndHowToJoinIt)
{
    char pattern[] = "/tmp/qvlk-perm-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    const fs::path device = dir / "ttyFAKE0";
    // A character device the user may not open: /dev/null's node under another name.
    ::unlink(device.c_str());
    if (::geteuid() != 0 || ::mknod(device.c_str(), S_IFCHR | 0660, makedev(1, 3)) != 0) {
        fs::remove_all(dir);
        GTEST_SKIP() << "needs root to make a device node and to drop to another user";
    }
    const group* dialout = ::getgrnam("dialout");
    if (!dialout) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no group dialout on this machine";
    }
    ASSERT_EQ(::chown(device.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(device.c_str(), 0660), 0); // as serial devices are; mknod took the umask off
    fs::permissions(dir, fs::perms::all);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const OpenedPort failure = openPort(device.string(), nullptr);
        const std::string text = std::to_string(failure.status) + " " + failure.message;
        (void)!::write(pipeFds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    fs::remove_all(dir);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(said.substr(0, 2), std::to_string(kCannotOpen) + " ");
    EXPECT_NE(said.find("permission denied; " + device.string() + " belongs to the group dialout"), std::string::npos)
        << said;
    EXPECT_NE(said.find("sudo usermod -aG dialout $USER"), std::string::npos) << said;
}

TEST(Permission, AGroupWithoutAccessIsNoAdvice)
{
    const std::string advice = permissionAdvice("/dev/ttyS0", "root", false);
    EXPECT_EQ(advice.find("usermod"), std::string::npos);
    EXPECT_NE(advice.find("ask the administrator"), std::string::npos);
}

// ------------------------------------------------------------ listing

class FakeDev : public ::testing::Test {
protected:
    FakeDev()
    {
        char pattern[] = "/tmp/qvlk-dev-XXXXXX";
        root_ = ::mkdtemp(pattern);
        fs::create_directories(root_ / "dev/serial/by-id");
    }
    ~FakeDev() override { fs::remove_all(root_); }
    void device(const std::string& name, int uartType = -1)
    {
        const std::ofstream created(root_ / "dev" / name);
        if (uartType >= 0) {
            fs::create_directories(root_ / "sys/class/tty" / name);
            std::ofstream(root_ / "sys/class/tty" / name / "type") << uartType << "\n";
        }
    }
    void byId(const std::string& name, const std::string& target)
    {
        fs::create_symlink("../../" + target, root_ / "dev/serial/by-id" / name);
    }
    fs::path root_;
};

TEST_F(FakeDev, ListsByIdNamesFirstThenTheKernelsSerialDevices)
{
    device("ttyS0", 4);
    device("ttyS1", 0); // no UART behind it
    device("ttyS10", 4);
    device("ttyS2", 4);
    device("ttyUSB0");
    device("ttyUSB1");
    device("ttyACM0");
    device("tty1");
    device("ttyprintk");
    byId("usb-FTDI_FT232R_A1-if00-port0", "ttyUSB1");
    byId("usb-Acme_Radio_7-if00", "ttyACM0");

    std::vector<std::string> shown;
    for (const ListedPort& p : listSerialPorts(root_.string()))
        shown.push_back(p.path + (p.target.empty() ? "" : " -> " + p.target));
    EXPECT_EQ(shown, (std::vector<std::string>{"/dev/serial/by-id/usb-Acme_Radio_7-if00 -> /dev/ttyACM0",
                                               "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0 -> /dev/ttyUSB1",
                                               "/dev/ttyS0", "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0"}));
}

TEST_F(FakeDev, PortGlobsExpandAndNameEachDeviceOnce)
{
    device("ttyUSB0");
    device("ttyUSB1");
    device("ttyUSB10");
    device("ttyUSB2");
    const std::string dev = (root_ / "dev").string();
    auto ports = expandPorts({dev + "/ttyUSB*", dev + "/ttyUSB1"});
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(ports));
    EXPECT_EQ(std::get<std::vector<std::string>>(ports),
              (std::vector<std::string>{dev + "/ttyUSB0", dev + "/ttyUSB1", dev + "/ttyUSB2", dev + "/ttyUSB10"}));

    auto none = expandPorts({dev + "/ttyACM*"});
    ASSERT_TRUE(std::holds_alternative<std::string>(none));
    EXPECT_NE(std::get<std::string>(none).find("no device matches"), std::string::npos);
}

} // namespace
} // namespace qvlk::cli
