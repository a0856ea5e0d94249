// The names Windows takes for its devices in every folder, on the names a
// user would give for a file.

#include "platform/device_names.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qvlk {
namespace {

using Kind = DeviceNameKind;

// One path and what is expected of it. The device is given in capitals however the path spells it,
// so "Nul.Tar.Gz" expects "NUL", and it is empty where the kind is None.
struct NameCase {
    const char* path;
    Kind kind;
    const char* device;
};

// GoogleTest finds this by its argument's type and uses it to name the row in a failure. The
// quotes keep an empty path, or one that ends in a space, readable.
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class WindowsDeviceName : public ::testing::TestWithParam<NameCase> {};

// The rows fix how a path is cut down. Of "C:\\data\\com2. " the last part is "com2. ", and
// without its dot and space it is the bare name COM2, a serial line. With an extension, as in
// "com5.json", the same sort of name becomes InFileName. A device name that is a folder, as in
// "nul\\profile.json", does not count, and COM12 is a device behind "\\\\.\\" while a plain com10
// is not.
TEST_P(WindowsDeviceName, IsFoundInTheLastPartOfThePath)
{
    const DeviceName named = windowsDeviceName(GetParam().path);
    EXPECT_EQ(named.kind, GetParam().kind);
    EXPECT_EQ(named.device, GetParam().device);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Names, WindowsDeviceName, ::testing::Values(
    NameCase{"com5.json",                   Kind::InFileName,  "COM5"},
    NameCase{"aux.json",                    Kind::InFileName,  "AUX"},
    NameCase{"con.txt",                     Kind::InFileName,  "CON"},
    NameCase{"nul.json",                    Kind::InFileName,  "NUL"},
    NameCase{"LPT1.x",                      Kind::InFileName,  "LPT1"},
    NameCase{"Nul.Tar.Gz",                  Kind::InFileName,  "NUL"},
    NameCase{"C:\\line\\Com9.json. .",      Kind::InFileName,  "COM9"},
    NameCase{"C:com5.json",                 Kind::InFileName,  "COM5"},
    NameCase{"out/prn .txt",                Kind::InFileName,  "PRN"},
    NameCase{"com\xC2\xB9.json",            Kind::InFileName,  "COM\xC2\xB9"},
    NameCase{"COM1",                        Kind::SerialLine,  "COM1"},
    NameCase{"com9",                        Kind::SerialLine,  "COM9"},
    NameCase{"aux",                         Kind::SerialLine,  "AUX"},
    NameCase{"COM3:",                       Kind::SerialLine,  "COM3"},
    NameCase{"C:\\data\\com2. ",            Kind::SerialLine,  "COM2"},
    NameCase{"\\\\.\\COM12",                Kind::SerialLine,  "COM12"},
    NameCase{"\\\\?\\com5",                 Kind::SerialLine,  "COM5"},
    NameCase{"lpt9",                        Kind::PrinterLine, "LPT9"},
    NameCase{"PRN",                         Kind::PrinterLine, "PRN"},
    NameCase{"nul",                         Kind::Discard,     "NUL"},
    NameCase{"NUL.",                        Kind::Discard,     "NUL"},
    NameCase{"con",                         Kind::Console,     "CON"},
    NameCase{"\\\\.\\NUL",                  Kind::Discard,     "NUL"},
    NameCase{"com10",                       Kind::None,        ""},
    NameCase{"com0.json",                   Kind::None,        ""},
    NameCase{"comx.json",                   Kind::None,        ""},
    NameCase{"console.json",                Kind::None,        ""},
    NameCase{"nullable.json",               Kind::None,        ""},
    NameCase{"com5-backup.json",            Kind::None,        ""},
    NameCase{"nul\\profile.json",           Kind::None,        ""},
    NameCase{"\\\\?\\C:\\line\\nul.json",   Kind::None,        ""},
    NameCase{"\\\\.\\pipe\\qvlk",           Kind::None,        ""},
    NameCase{"-",                           Kind::None,        ""},
    NameCase{"",                            Kind::None,        ""}));
// clang-format on

struct RefusalCase {
    const char* path;
    const char* says; // empty: not refused
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class WindowsDeviceRefusal : public ::testing::TestWithParam<RefusalCase> {};

// A device name with an extension is refused, and so is a bare serial or printer line, but NUL and
// con pass although they are devices too.
TEST_P(WindowsDeviceRefusal, SaysWhyTheNameIsNoFile)
{
    const auto refusal = windowsDeviceRefusal(GetParam().path);
    // An empty text stands for a name that must pass. The return keeps such a row from the checks
    // below, which demand a refusal.
    if (*GetParam().says == '\0') {
        // The message is evaluated when the check fails, and then the refusal holds a value to
        // print.
        EXPECT_FALSE(refusal) << *refusal;
        return;
    }
    // This has to end the test on an empty result, since the next line dereferences it.
    ASSERT_TRUE(refusal);
    // A part of the message is enough, so a row may give just its beginning.
    EXPECT_NE(refusal->find(GetParam().says), std::string::npos) << *refusal;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Names, WindowsDeviceRefusal, ::testing::Values(
    RefusalCase{"com5.json", "Windows opens the device COM5 for this name, whatever follows it, not a file; "
                             "give the file another name"},
    RefusalCase{"nul.json",  "Windows opens the device NUL"},
    RefusalCase{"COM1",      "COM1 is a serial line, not a file"},
    RefusalCase{"aux",       "AUX is a serial line, not a file"},
    RefusalCase{"LPT2",      "LPT2 is a printer line, not a file"},
    RefusalCase{"NUL",       ""},
    RefusalCase{"con",       ""},
    RefusalCase{"m.json",    ""}));
// clang-format on

} // namespace
} // namespace qvlk
