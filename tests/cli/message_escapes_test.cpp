// Messages show what the user gave as text: a control character, an escape
// sequence or a byte that is not UTF-8, from an argument or a profile, never
// reaches the terminal as it is.

#include "cli/quote.h"
#include "cli_fixture.h"
#include "temp_files.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace qvlk::cli {
namespace {

using test::qvlk;

// The first byte a terminal would act on or could not show: a C0 control
// other than the line break that ends a message, DEL, a C1 control, or a
// byte outside UTF-8. npos when there is none.
std::size_t firstUnsafeByte(const std::string& text)
{
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned c = byte(i);
        if ((c < 0x20 && c != '\n') || c == 0x7F)
            return i;
        if (c < 0x80)
            continue;
        const std::size_t length = c >= 0xC2 && c < 0xE0   ? 2
                                   : c >= 0xE0 && c < 0xF0 ? 3
                                   : c >= 0xF0 && c < 0xF5 ? 4
                                                           : 0;
        if (length == 0 || (c == 0xC2 && byte(i + 1) < 0xA0))
            return i;
        for (std::size_t k = 1; k < length; ++k)
            if ((byte(i + k) & 0xC0) != 0x80)
                return i;
        i += length - 1;
    }
    return std::string::npos;
}

TEST(TerminalText, EscapesControlsAndStrayBytesAndKeepsTheRest)
{
    EXPECT_EQ(terminalText("\x1b[31mred\x1b]0;title\x07"), "\\x1b[31mred\\x1b]0;title\\x07");
    EXPECT_EQ(terminalText(std::string("a\0b\nc\td\x7f", 8)), "a\\x00b\\x0ac\\x09d\\x7f");
    // C1 CSI (U+009B) acts like ESC [ on many terminals; U+00A0 is text.
    EXPECT_EQ(terminalText("\xc2\x9b"
                           "31m\xc2\xa0"),
              "\\xc2\\x9b31m\xc2\xa0");
    EXPECT_EQ(terminalText("433波段 ±90 kHz"), "433波段 ±90 kHz");
    // Not UTF-8: a stray continuation byte, an overlong form, a surrogate, a cut character.
    EXPECT_EQ(terminalText("\x80"
                           "a\xc0\xaf\xed\xa0\x80\xe6\xb3"),
              "\\x80a\\xc0\\xaf\\xed\\xa0\\x80\\xe6\\xb3");
    EXPECT_EQ(quotedValue("\x1b"), "'\\x1b'");
}

struct EscapeCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string profile; // written to the file the arguments name as PROFILE
    const char* shows;   // in the message, as the terminal shows it
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class MessageEscapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(MessageEscapes, ShowWhatWasGivenAsText)
{
    test::TempDir dir;
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments)
        if (argument == "PROFILE") {
            argument = dir.file("p.json");
            test::writeText(argument, GetParam().profile);
        }
    const test::CliRun r = qvlk(arguments);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(firstUnsafeByte(r.err), std::string::npos) << r.err;
    EXPECT_EQ(firstUnsafeByte(r.out), std::string::npos) << r.out;
    EXPECT_NE((r.err + r.out).find(GetParam().shows), std::string::npos) << r.err << r.out;
}

const std::string kHead = R"({"format":"qvlk-profile","version":1,"settings":)";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Inputs, MessageEscapes, ::testing::Values(
    EscapeCase{"option_value", {"write", "--power=\x1b[2J-6", "-p", "/dev/null"}, "", "'\\x1b[2J-6' is not one of"},
    EscapeCase{"option_value_c1_csi", {"write", "--parity=\xc2\x9b" "2J", "-p", "/dev/null"}, "", "'\\xc2\\x9b2J'"},
    EscapeCase{"option_value_not_utf8", {"write", "--parity=\xff\xfe", "-p", "/dev/null"}, "", "'\\xff\\xfe'"},
    EscapeCase{"option_value_json", {"write", "--json", "--parity=\xff\x1b", "-p", "/dev/null"}, "",
               "'\\\\xff\\\\x1b'"},
    EscapeCase{"command", {"re\x1b]0;owned\x07" "ad"}, "", "'re\\x1b]0;owned\\x07ad'"},
    EscapeCase{"operand", {"read", "x\x1b[1A"}, "", "'x\\x1b[1A'"},
    EscapeCase{"option_name", {"read", "--po\x1b[1Art"}, "", "--po\\x1b[1Art"},
    EscapeCase{"port_name", {"read", "-p", "/dev/no\x1b[2Jne"}, "", "/dev/no\\x1b[2Jne"},
    EscapeCase{"port_name_json", {"read", "--json", "-p", "/dev/no\xff"}, "", "/dev/no"},
    EscapeCase{"file_name", {"import", "/nonexistent/f\x1b[2J.json", "-p", "/dev/null"}, "", "f\\x1b[2J.json"},
    EscapeCase{"chip_field", {"chip", "write", "--output-power=\x1b[5m", "-p", "/dev/null"}, "", "\\x1b[5m"},
    EscapeCase{"watch_count", {"watch", "--port", "/dev/ttyUSB*", "--profile", "PROFILE", "--count=\x1b[5m"},
               kHead + "{}}", "'\\x1b[5m'"},
    EscapeCase{"profile_key", {"import", "PROFILE", "-p", "/dev/null"}, kHead + R"({"po\u001b[2Jwer": 1}})",
               "'po\\x1b[2Jwer'"},
    EscapeCase{"profile_value_nul", {"import", "PROFILE", "-p", "/dev/null"}, kHead + R"({"parity": "no\u0000ne"}})",
               "'no\\x00ne'"},
    EscapeCase{"profile_duplicate_key", {"import", "PROFILE", "-p", "/dev/null"},
               kHead + R"({"\u009b": 1, "\u009b": 2}})", "'\\xc2\\x9b' twice"},
    EscapeCase{"profile_raw_control", {"import", "PROFILE", "-p", "/dev/null"}, kHead + "{\"pa\x1b" "rity\": 1}}",
               "control character U+001B"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
} // namespace qvlk::cli
