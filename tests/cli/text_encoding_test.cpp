// Profiles in the encodings Windows tools save them in: UTF-16 with its byte
// order mark is read as UTF-8 would be, and a NUL without the mark is named
// for what it most likely is.

#include "cli/exit_status.h"
#include "cli/files/text_encoding.h"
#include "cli_fixture.h"
#include "temp_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace qvlk::cli {
namespace {

using namespace std::string_literals;

// UTF-8 text as UTF-16 bytes, with the mark first.
std::string utf16(const std::u16string& text, bool bigEndian)
{
    std::string out = bigEndian ? "\xFE\xFF"s : "\xFF\xFE"s;
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

struct EncodingCase {
    const char* name;
    std::string bytes;
    const char* utf8;    // the text afterwards, when converted or left
    const char* refusal; // part of the refusal, or null
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class ConvertToUtf8 : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(ConvertToUtf8, ReadsMarkedUtf16ElseNamesNul)
{
    std::string bytes = GetParam().bytes;
    const std::optional<std::string> refusal = convertToUtf8(bytes);
    if (GetParam().refusal) {
        ASSERT_TRUE(refusal.has_value());
        EXPECT_NE(refusal->find(GetParam().refusal), std::string::npos) << *refusal;
    } else {
        EXPECT_FALSE(refusal.has_value()) << *refusal;
        EXPECT_EQ(bytes, GetParam().utf8);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ConvertToUtf8, ::testing::Values(
    EncodingCase{"utf8_left_alone", "{\"a\": \"设置\"}", "{\"a\": \"设置\"}", nullptr},
    EncodingCase{"utf8_mark_for_the_parser", "\xEF\xBB\xBF{}", "\xEF\xBB\xBF{}", nullptr},
    EncodingCase{"utf16_little_endian", utf16(u"{\"a\": \"设置\"}\r\n", false), "{\"a\": \"设置\"}\r\n", nullptr},
    EncodingCase{"utf16_big_endian", utf16(u"{\"a\": \"é\"}", true), "{\"a\": \"é\"}", nullptr},
    EncodingCase{"surrogate_pair", utf16(u"\"\U0001F4E1\"", false), "\"\xF0\x9F\x93\xA1\"", nullptr},
    EncodingCase{"mark_alone", "\xFF\xFE"s, "", nullptr},
    EncodingCase{"odd_byte", "\xFF\xFE{\0}"s, nullptr, "not valid UTF-16"},
    EncodingCase{"lone_high_surrogate", utf16(u"\xD83D", false), nullptr, "not valid UTF-16"},
    EncodingCase{"lone_low_surrogate", utf16(u"a\xDCA1", true), nullptr, "not valid UTF-16"},
    EncodingCase{"utf16_without_mark", "{\0\"\0a\0\"\0}\0"s, nullptr,
                 "as UTF-16 without a byte order mark does; save it as UTF-8 (PowerShell: Out-File -Encoding utf8"},
    EncodingCase{"one_nul", "{\"a\": 1}\0"s, nullptr, "holds NUL bytes"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

using ProfileEncodings = test::CliOnLine;

// As PowerShell 5.1 leaves it: qvlk export - > p.json writes UTF-16LE with
// a mark and CRLF line ends; Notepad may give UTF-16BE.
TEST_F(ProfileEncodings, AnExportSavedAsUtf16ImportsAsItself)
{
    test::TempDir dir;
    const SettingsWords taken{0x80FF, 0xAF3F, 0x98F7, 0x94C0, 0x6731};
    setWords(taken);
    const test::CliRun exported = test::qvlk({"export", "-", "--port", port()});
    ASSERT_EQ(exported.status, kOk) << exported.err;
    std::u16string wide;
    for (const char c : exported.out) {
        if (c == '\n')
            wide += u'\r';
        wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
    for (const bool bigEndian : {false, true}) {
        std::ofstream(dir.file("p.json"), std::ios::binary) << utf16(wide, bigEndian);
        setWords({0x80D8, 0xA620, 0x9850, 0x94A0, 0x5300});
        const test::CliRun imported = test::qvlk({"import", dir.file("p.json"), "--port", port()});
        ASSERT_EQ(imported.status, kOk) << imported.err;
        EXPECT_EQ(words(), taken) << (bigEndian ? "big endian" : "little endian");
    }
}

TEST_F(ProfileEncodings, Utf16WithoutItsMarkIsNamedAndNothingIsSent)
{
    test::TempDir dir;
    std::string bytes = utf16(u"{\"format\": \"qvlk-profile\"}", false).substr(2);
    std::ofstream(dir.file("p.json"), std::ios::binary) << bytes;
    const test::CliRun r = test::qvlk({"write", "--profile", dir.file("p.json"), "--port", port()});
    EXPECT_EQ(r.status, kUsage);
    EXPECT_NE(r.err.find(dir.file("p.json") + ": the profile holds NUL bytes, as UTF-16 without a byte order mark"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("nothing was sent"), std::string::npos) << r.err;
    EXPECT_TRUE(frames().empty());
}

} // namespace
} // namespace qvlk::cli
