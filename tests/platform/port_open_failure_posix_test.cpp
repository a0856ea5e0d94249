#include "platform/port_open_failure.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace qvlk {
namespace {

// What the user reads for a device that did not open, by the open's own
// error. /dev/null stands for a device that is there: a character device.
struct RefusalCase {
    const char* name;
    const char* path; // "{file}": a plain file made for the case
    OpenStatus status;
    int error;
    PortProblem problem;
    const char* says;
};

class OpenRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(OpenRefusal, SaysWhyInWordsThatTellWhatToDo)
{
    const RefusalCase& c = GetParam();
    const std::string file = (std::filesystem::temp_directory_path() / "qvlk-open-refusal-plain-file").string();
    std::ofstream(file) << "not a device";
    const std::string path = std::string(c.path) == "{file}" ? file : c.path;
    OpenResult refused;
    refused.status = c.status;
    refused.error = c.error;
    const PortOpenFailure failure = describeOpenFailure(path, refused);
    std::filesystem::remove(file);
    EXPECT_EQ(failure.problem, c.problem) << failure.message;
    EXPECT_NE(failure.message.find(c.says), std::string::npos) << failure.message;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Errors, OpenRefusal, ::testing::Values(
    RefusalCase{"absent", "/dev/qvlk-no-such-device", OpenStatus::CannotOpen, ENOENT, PortProblem::NoSuchDevice,
                "no such device; 'qvlk ports' lists the serial devices of this machine"},
    RefusalCase{"folder", "/", OpenStatus::CannotOpen, EISDIR, PortProblem::NotSerial,
                "not a serial line (a directory)"},
    RefusalCase{"plain_file", "{file}", OpenStatus::CannotOpen, 0, PortProblem::NotSerial,
                "not a serial line (not a character device)"},
    RefusalCase{"no_line_settings", "/dev/null", OpenStatus::CannotConfigure, 0, PortProblem::NotSerial,
                "not a serial line (it takes no line settings)"},
    RefusalCase{"held", "/dev/null", OpenStatus::CannotOpen, EWOULDBLOCK, PortProblem::Held, "held by another program"},
    RefusalCase{"busy", "/dev/null", OpenStatus::CannotOpen, EBUSY, PortProblem::Held, "held by another program"},
    RefusalCase{"no_hardware", "/dev/null", OpenStatus::CannotOpen, EIO, PortProblem::NoHardware,
                "no hardware answers behind this device name"},
    // A watch's module that finds the process out of descriptors: its
    // record says the limit and how to raise it.
    RefusalCase{"out_of_descriptors", "/dev/null", OpenStatus::CannotOpen, EMFILE, PortProblem::Other,
                "(the limit is "},
    RefusalCase{"system_out_of_files", "/dev/null", OpenStatus::CannotOpen, ENFILE, PortProblem::Other,
                "(ulimit -n); raise the hard limit with LimitNOFILE= for a service"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The run as a whole: within the limit it goes ahead; past it it is refused
// with the count and the limit, before anything is opened.
TEST(PortsAtOnce, PastTheSoftLimitAreRefusedWithTheLimit)
{
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    rlimit lowered = own;
    lowered.rlim_cur = 200;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const auto within = tooManyPorts(100);
    const auto beyond = tooManyPorts(150);
    ::setrlimit(RLIMIT_NOFILE, &own);
    EXPECT_FALSE(within.has_value()) << *within;
    ASSERT_TRUE(beyond.has_value());
    EXPECT_NE(beyond->find("150 ports at once need more open files"), std::string::npos) << *beyond;
    EXPECT_NE(beyond->find("the limit is 200 (ulimit -n)"), std::string::npos) << *beyond;
    EXPECT_NE(beyond->find("nothing was sent"), std::string::npos) << *beyond;
}

} // namespace
} // namespace qvlk
