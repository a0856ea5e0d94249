/*
 * Checks that describeOpenFailure turns a failed OpenResult into a kind of problem and a message
 * with advice. The first test gets its results from openSerialDevice and real names; the second
 * fills them in by hand from a table of system error codes, for refusals that need particular
 * hardware or another program.
 */
#include "platform/port_open_failure.h"

#include "platform/port_name.h"
#include "support/scratch_folder_windows.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace qvlk {
namespace {

// Refusals the system gives here: a port that is not there, and names that
// open but take no line settings.
TEST(PortOpenFailure, RealRefusalsSayWhatToDo)
{
    // Opened under the prefixed name but described under the plain one. The test relies on the
    // machine having no COM250.
    const OpenResult absent = openSerialDevice(portOpenName("COM250"));
    ASSERT_EQ(absent.status, OpenStatus::CannotOpen);
    const PortOpenFailure none = describeOpenFailure("COM250", absent);
    EXPECT_EQ(none.problem, PortProblem::NoSuchDevice);
    EXPECT_EQ(none.message, "no such device; 'qvlk ports' lists the serial devices of this machine");

    test::ScratchFolder folder;
    ASSERT_TRUE(folder.put(L"file", "not a port"));
    // Both names open, so the refusal comes only when line settings are applied. That status alone
    // separates "not serial" from a port that could not be opened.
    for (const std::string& name : {folder.utf8Path(L"file"), std::string("NUL")}) {
        const OpenResult opened = openSerialDevice(name);
        ASSERT_EQ(opened.status, OpenStatus::CannotConfigure) << name;
        const PortOpenFailure notSerial = describeOpenFailure(name, opened);
        EXPECT_EQ(notSerial.problem, PortProblem::NotSerial) << name;
        EXPECT_EQ(notSerial.message,
                  "not a serial line (it takes no line settings); 'qvlk ports' lists the "
                  "serial devices of this machine");
    }
}

struct CodeCase {
    const char* name;
    DWORD error;
    PortProblem problem;
    const char* advice; // part of the message: what to do
};

// Without this GoogleTest would print a failing case as raw bytes.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class PortOpenError : public ::testing::TestWithParam<CodeCase> {};

// The codes a port held elsewhere or an adapter pulled out give on Windows,
// which Wine, mapping ports onto Linux devices, gives otherwise or not at all.
TEST_P(PortOpenError, IsNamedWithWhatToDo)
{
    // No port is touched: the status and the code are all the description has to go on.
    OpenResult refused;
    refused.status = OpenStatus::CannotOpen;
    // The field is an int while Windows codes are unsigned DWORDs; the codes in the table are
    // small and keep their value.
    refused.error = static_cast<int>(GetParam().error);
    const PortOpenFailure failure = describeOpenFailure("COM3", refused);
    EXPECT_EQ(failure.problem, GetParam().problem);
    // Needed beside the search below, because an empty advice, as in the Unknown case, is found in
    // any string, even an empty message.
    EXPECT_FALSE(failure.message.empty());
    EXPECT_NE(failure.message.find(GetParam().advice), std::string::npos) << failure.message;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Codes, PortOpenError,
    ::testing::Values(
        CodeCase{"AccessDenied", ERROR_ACCESS_DENIED, PortProblem::Denied,
                 "another program most likely has the port open; close that program (or wait for it to finish)"},
        CodeCase{"SharingViolation", ERROR_SHARING_VIOLATION, PortProblem::Held,
                 "held by another program; close that program"},
        CodeCase{"LockViolation", ERROR_LOCK_VIOLATION, PortProblem::Held,
                 "held by another program; close that program"},
        CodeCase{"Busy", ERROR_BUSY, PortProblem::Held, "held by another program; close that program"},
        CodeCase{"NotConnected", ERROR_DEVICE_NOT_CONNECTED, PortProblem::NoHardware,
                 "is the adapter plugged in?"},
        CodeCase{"GeneralFailure", ERROR_GEN_FAILURE, PortProblem::NoHardware, "is the adapter plugged in?"},
        CodeCase{"PathNotFound", ERROR_PATH_NOT_FOUND, PortProblem::NoSuchDevice, "'qvlk ports' lists"},
        CodeCase{"Unknown", ERROR_INVALID_FUNCTION, PortProblem::Other, ""},
        CodeCase{"NoneKnown", ERROR_SUCCESS, PortProblem::Other, "cannot be opened"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
} // namespace qvlk
