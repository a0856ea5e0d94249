// Profiles: what a module's words become in the file, and what is refused
// before anything could be sent.

#include "bench/large_profiles.h"
#include "cli/files/profile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <ctime>
#include <string>

namespace qvlk::cli {
namespace {

// Carries five words the whole way round: decoded, written as profile text, parsed, checked,
// applied over another module's values and composed into words again. The checks inside are
// EXPECT, since ASSERT needs a function returning void. After a refusal, the std::get that follows
// throws std::bad_variant_access, which also fails the test.
SettingsWords throughProfile(const SettingsWords& words)
{
    // parseProfile gives a variant, GivenValues or Refusal. The text streamed after a check is
    // evaluated only when that check fails, so std::get<Refusal> there is not reached on success,
    // when it would throw.
    const auto parsed = parseProfile(profileText(decodeSettings(words)));
    EXPECT_TRUE(std::holds_alternative<GivenValues>(parsed)) << std::get<Refusal>(parsed).message;
    const auto request = checkValues(std::get<GivenValues>(parsed), false);
    EXPECT_TRUE(std::holds_alternative<Request>(request)) << std::get<Refusal>(request).message;
    // Every field is in the profile: what the module held first does not matter.
    const ModuleValues other = decodeSettings({0x80C0, 0xA000, 0x9800, 0x9420, 0x0000});
    // Merges the request over the other module's values. A field that the profile dropped would
    // keep the value from there, and the composed words would differ from the input wherever the
    // two modules differ.
    const ModuleValues wanted = applyRequest(other, std::get<Request>(request));
    return compose(wanted.positions, wanted.F);
}

TEST(Profile, NamesFieldsWithUnits)
{
    // One set of words with a known meaning for each field. The expected values below follow from
    // their digits, so a change to a word here needs the matching line changed too.
    const auto json = nlohmann::json::parse(profileText(decodeSettings({0x80F3, 0xA620, 0x98A2, 0x94A0, 0x5300})));
    // parseProfile demands this name and a version: the other_format and no_version cases below
    // are refused without them.
    EXPECT_EQ(json["format"], "qvlk-profile");
    EXPECT_EQ(json["version"], 1);
    const auto& s = json["settings"];
    EXPECT_EQ(s["band_MHz"], 915);
    // The low twelve bits of A620 are 0x620 = 1568, and 900 + 1568 x 0.0075 = 911.76. The
    // comparison with the double is exact, so a profile that wrote a rounding tail such as
    // 911.7600000000001 would fail here.
    EXPECT_EQ(s["frequency_MHz"], 911.76);
    EXPECT_EQ(s["crystal_load_pF"], 10);
    // The third digit of 98A2 is A, code 10, and (10 + 1) x 15 = 165. The last digit, 2, is the
    // power code checked on the next line.
    EXPECT_EQ(s["deviation_kHz"], 165);
    EXPECT_EQ(s["power_dBm"], -6);
    // The top three bits of the low byte A0 are 101, code 5, which is the 134 kHz item.
    EXPECT_EQ(s["bandwidth_kHz"], 134);
    EXPECT_EQ(s["baud_rate_bps"], 9600);
    EXPECT_EQ(s["data_bits"], 8);
    // Parity is a word in the file, not a number or a code; the word_as_number case below shows
    // that a bare 0 is refused.
    EXPECT_EQ(s["parity"], "none");
    EXPECT_EQ(s["stop_bits"], 1);
}

TEST(Profile, GivesBackTheWordsItWasTakenFrom)
{
    // Compares all five words at once, so a field lost, rounded or shifted in the text shows as a
    // difference. These cases must also pass checkValues, which means that a raw frequency word of
    // 0 and the reserved data-bits code are accepted, unlike the power and bandwidth codes of the
    // next test.
    for (const SettingsWords words : {
             SettingsWords{0x80D8, 0xA620, 0x9850, 0x94A0, 0x5300},
             SettingsWords{0x80FF, 0xAF3F, 0x98F7, 0x94C0, 0x6731}, // 929.2725 MHz, 9 data bits, 2 stop bits
             // A word outside the band's range, and a reserved data-bits item, go as raw codes.
             SettingsWords{0x80C0, 0xA000, 0x9850, 0x94A0, 0x5400},
         })
        EXPECT_EQ(throughProfile(words), words);
}

TEST(Profile, RecordsCodesThatNameNoItemAndRefusesToWriteThem)
{
    // The last digit of 985C gives power code 12, 9400 gives bandwidth code 0, and A000 gives
    // frequency word 0. None of them has a value in units, so each is recorded as a {"code": N}
    // object and nothing the module held is lost.
    const std::string text = profileText(decodeSettings({0x80C0, 0xA000, 0x985C, 0x9400, 0x5300}));
    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json["settings"]["power_dBm"], nlohmann::json({{"code", 12}}));
    EXPECT_EQ(json["settings"]["bandwidth_kHz"], nlohmann::json({{"code", 0}}));
    EXPECT_EQ(json["settings"]["frequency_MHz"], nlohmann::json({{"code", 0}}));
    const auto parsed = parseProfile(text);
    // Parsing must succeed here: the shape of the file is right, and the refusal has to come from
    // checkValues, which knows the items.
    ASSERT_TRUE(std::holds_alternative<GivenValues>(parsed));
    const auto checked = checkValues(std::get<GivenValues>(parsed), false);
    ASSERT_TRUE(std::holds_alternative<Refusal>(checked));
    EXPECT_NE(std::get<Refusal>(checked).message.find("code 12 names no item"), std::string::npos)
        << std::get<Refusal>(checked).message;
}

// Shared by two suites that use the text differently: RefusedProfile passes it as the whole
// document, RefusedValues puts it between the braces of "settings".
struct RefusedCase {
    const char* name;
    // A std::string because the nul_after_the_document case ends in a zero byte, which a plain C
    // string would lose.
    std::string text;
    // A part of the expected message, not the whole of it.
    const char* says;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside the struct. With
// it, a case is shown by its name instead of its raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedProfile : public ::testing::TestWithParam<RefusedCase> {};

// Covers what parseProfile itself refuses: syntax, names, JSON types and numbers out of range. The
// versions include 2^64 + 1, which would pass as 1 if cut to 64 bits, and 2^63 + 1, which must
// still be called newer although it does not fit a signed 64-bit integer.
TEST_P(RefusedProfile, SaysWhy)
{
    const auto parsed = parseProfile(GetParam().text);
    ASSERT_TRUE(std::holds_alternative<Refusal>(parsed));
    EXPECT_NE(std::get<Refusal>(parsed).message.find(GetParam().says), std::string::npos)
        << std::get<Refusal>(parsed).message;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RefusedProfile, ::testing::Values(
    RefusedCase{"newer_version", R"({"format":"qvlk-profile","version":2,"settings":{}})",
                "version 2, newer than this qvlk reads (1)"},
    RefusedCase{"version_0", R"({"format":"qvlk-profile","version":0,"settings":{}})",
                "\"version\" must be a whole number from 1"},
    RefusedCase{"version_as_text", R"({"format":"qvlk-profile","version":"1","settings":{}})", "\"version\""},
    RefusedCase{"no_version", R"({"format":"qvlk-profile","settings":{}})", "\"version\""},
    RefusedCase{"other_format", R"({"format":"x","version":1,"settings":{}})", "not a qvlk profile"},
    RefusedCase{"unknown_top_field", R"({"format":"qvlk-profile","version":1,"settings":{},"extra":1})",
                "unknown profile field 'extra'"},
    RefusedCase{"unknown_setting", R"({"format":"qvlk-profile","version":1,"settings":{"power":-6}})",
                "unknown profile field 'power' in \"settings\""},
    RefusedCase{"number_as_text", R"({"format":"qvlk-profile","version":1,"settings":{"power_dBm":"-6"}})",
                "'power_dBm' must be a number: 0, -3"},
    RefusedCase{"word_as_number", R"({"format":"qvlk-profile","version":1,"settings":{"parity":0}})",
                "'parity' must be a text: none, odd, even, not a number"},
    RefusedCase{"bad_code_object", R"({"format":"qvlk-profile","version":1,"settings":{"baud_rate_bps":{"code":1.5}}})",
                "{\"code\": N}"},
    RefusedCase{"not_json", "{\"format\": ", "not JSON"},
    RefusedCase{"bytes_after_the_document", R"({"format":"qvlk-profile","version":1,"settings":{}} {})", "not JSON"},
    RefusedCase{"nul_after_the_document", std::string(R"({"format":"qvlk-profile","version":1,"settings":{}})") + '\0',
                "not JSON"},
    RefusedCase{"duplicate_setting", R"({"format":"qvlk-profile","version":1,"settings":{"power_dBm":-6,"power_dBm":0}})",
                "'power_dBm' twice"},
    RefusedCase{"duplicate_top_field", R"({"format":"qvlk-profile","version":1,"version":1,"settings":{}})",
                "'version' twice"},
    RefusedCase{"number_beyond_a_double", R"({"format":"qvlk-profile","version":1,"settings":{"frequency_MHz":1e999}})",
                "beyond the range of a double"},
    RefusedCase{"code_beyond_64_bits", R"({"format":"qvlk-profile","version":1,"settings":{"power_dBm":{"code":18446744073709551615}}})",
                "does not fit"},
    RefusedCase{"version_that_wraps_to_1", R"({"format":"qvlk-profile","version":18446744073709551617,"settings":{}})",
                "\"version\""},
    RefusedCase{"version_beyond_int64", R"({"format":"qvlk-profile","version":9223372036854775809,"settings":{}})",
                "newer than this qvlk reads"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// Refused once read: the values do not fit their fields or name no item.
class RefusedValues : public ::testing::TestWithParam<RefusedCase> {};

// Numbers must be judged by what was written, not by a converted value. 18446744073709551613 is
// 2^64 - 3 and would wrap to the valid -3; -6.0000000000000000001 becomes exactly -6 as a double;
// code 4294967297 is 2^32 + 1 and would wrap to 1. Each must be refused, and the message must
// quote the digits as given.
TEST_P(RefusedValues, SayWhy)
{
    const auto parsed =
        parseProfile(std::string(R"({"format":"qvlk-profile","version":1,"settings":{)") + GetParam().text + "}}");
    // Asserts that the document parsed, so that the refusal below is known to come from
    // checkValues.
    ASSERT_TRUE(std::holds_alternative<GivenValues>(parsed)) << std::get<Refusal>(parsed).message;
    const auto checked = checkValues(std::get<GivenValues>(parsed), false);
    ASSERT_TRUE(std::holds_alternative<Refusal>(checked));
    const std::string& message = std::get<Refusal>(checked).message;
    EXPECT_NE(message.find(GetParam().says), std::string::npos) << message;
    // Holds for every case, but matters for long_value_is_cut, whose value must appear shortened
    // with an ellipsis.
    EXPECT_LT(message.size(), 200u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RefusedValues, ::testing::Values(
    RefusedCase{"power_that_wraps_to_minus_3", R"("power_dBm": 18446744073709551613)", "'18446744073709551613' is not one of"},
    RefusedCase{"power_beyond_int64", R"("power_dBm": 9223372036854775811)", "'9223372036854775811' is not one of"},
    RefusedCase{"power_a_little_off_a_name", R"("power_dBm": -6.000000000000001)", "'-6.000000000000001' is not one of"},
    RefusedCase{"power_a_tiny_amount_from_0", R"("power_dBm": -6e-99999999999999999999)",
                "'-6e-99999999999999999999' is not one of"},
    RefusedCase{"power_off_a_name_by_less_than_a_double_tells", R"("power_dBm": -6.0000000000000000001)",
                "'-6.0000000000000000001' is not one of"},
    RefusedCase{"load_a_little_off_a_name", R"("crystal_load_pF": 12.50000000000001)", "'12.50000000000001' is not one of"},
    RefusedCase{"code_that_wraps_to_1", R"("power_dBm": {"code": 4294967297})", "code 4294967297 does not fit"},
    RefusedCase{"power_code_naming_no_item", R"("power_dBm": {"code": 15})", "code 15 names no item"},
    RefusedCase{"bandwidth_code_7", R"("bandwidth_kHz": {"code": 7})", "code 7 names no item"},
    RefusedCase{"bandwidth_code_0", R"("bandwidth_kHz": {"code": 0})", "code 0 names no item"},
    RefusedCase{"frequency_word_that_wraps", R"("frequency_MHz": {"code": 4294971391})", "word 4294971391 does not fit"},
    RefusedCase{"long_value_is_cut", R"("parity": "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx")",
                "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' is not one of"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Profile, MessagesQuoteTheBeginningOfALongKey)
{
    const std::string key(5000, 'k');
    const auto parsed = parseProfile(R"({"format":"qvlk-profile","version":1,"settings":{")" + key + R"(":1}})");
    ASSERT_TRUE(std::holds_alternative<Refusal>(parsed));
    const std::string& message = std::get<Refusal>(parsed).message;
    // The quote stops after 60 characters of the key and adds "...". The size bound below then
    // catches a message that repeats the 5000 characters elsewhere.
    EXPECT_NE(message.find("unknown profile field '" + key.substr(0, 60) + "...'"), std::string::npos) << message;
    EXPECT_LT(message.size(), 400u);
}

TEST(Profile, ParserMessagesSayWhereAndQuoteOnlyTheBeginning)
{
    // A text that never ends: the parser's message quotes all it read of it.
    const std::string literal(100000, 'z');
    // The string is opened but not closed, so the input ends inside a token of 100,000 characters.
    const auto parsed = parseProfile(R"({"format": ")" + literal);
    ASSERT_TRUE(std::holds_alternative<Refusal>(parsed));
    const std::string& message = std::get<Refusal>(parsed).message;
    EXPECT_NE(message.find("the profile is not JSON: "), std::string::npos) << message;
    EXPECT_NE(message.find("line 1, column"), std::string::npos) << message;
    // The quoted token starts with its own opening quotation mark, hence the '" before the first
    // z.
    EXPECT_NE(message.find("last read: '\"" + literal.substr(0, 10)), std::string::npos) << message;
    EXPECT_LT(message.size(), 300u) << message;
}

// A profile up to the limit is read in time linear in its length, whatever its
// shape: reading one took seconds of CPU for each shape that makes the JSON
// library search an object's keys or a list's items once per item. The bound is
// generous for a loaded machine and the sanitizer build; the fault took 8 to
// 20 s without sanitizers.
struct LargeCase {
    // Must equal the name of a profile in bench::largeProfiles(). It is also the test's name, so
    // it may hold only letters, digits and underscores.
    const char* shape;
    const char* says; // nullptr: the profile is taken
};

void PrintTo(const LargeCase& c, std::ostream* os) { *os << c.shape; }

class LargeProfileRead : public ::testing::TestWithParam<LargeCase> {};

TEST_P(LargeProfileRead, TakesWellUnderASecondOfWork)
{
    std::string text;
    // Looks the shape up by its characters; string_view is needed because comparing bare char
    // pointers would compare addresses. A name that matches nothing leaves the text empty, and the
    // assertion below reports it.
    for (const bench::LargeProfile& profile : bench::largeProfiles())
        if (std::string_view(profile.name) == GetParam().shape)
            text = profile.text;
    ASSERT_FALSE(text.empty()) << "no profile of that shape";
    ASSERT_LE(text.size(), kProfileLimit);
    // The text must lie within the last 64 bytes up to the limit. A shorter one would make the
    // time measured below say little about the largest profile.
    ASSERT_GT(text.size(), kProfileLimit - 64);

    // std::clock counts the processor time of this process, so time spent waiting while other
    // programs run is not charged to the parser.
    const std::clock_t start = std::clock();
    const auto parsed = parseProfile(text);
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    // EXPECT, not ASSERT, so that a slow read still has its outcome checked.
    EXPECT_LT(seconds, 2.0);
    // The return is needed: an accepted profile holds no Refusal, and find must not be given a
    // null pointer.
    if (!GetParam().says) {
        EXPECT_TRUE(std::holds_alternative<GivenValues>(parsed)) << std::get<Refusal>(parsed).message;
        return;
    }
    ASSERT_TRUE(std::holds_alternative<Refusal>(parsed));
    EXPECT_NE(std::get<Refusal>(parsed).message.find(GetParam().says), std::string::npos)
        << std::get<Refusal>(parsed).message;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Shapes, LargeProfileRead, ::testing::Values(
    LargeCase{"keys_at_the_top", "unknown profile field 'k0' (known: format, version, settings)"},
    LargeCase{"keys_in_settings", "unknown profile field 'k0' in \"settings\""},
    LargeCase{"keys_in_a_code_object", "'power_dBm': an object must be {\"code\": N}"},
    LargeCase{"empty_objects_in_a_list", "unknown profile field 'list'"},
    LargeCase{"small_objects_in_a_list", "unknown profile field 'list'"},
    LargeCase{"nested_lists", "must be a JSON object"},
    LargeCase{"padded_profile", nullptr}),
    [](const auto& info) { return std::string(info.param.shape); });
// clang-format on

TEST(Profile, ExactIntegersAndNamedNumbersAreTaken)
{
    // Other spellings of a named number are accepted when their value is exactly equal: -6.0 is
    // -6, and 0.9e2 is 90. This is the counterpart of the near misses refused above. A code object
    // goes straight to its position.
    const auto parsed = parseProfile(R"({"format":"qvlk-profile","version":1,"settings":{)"
                                     R"("power_dBm": -6.0, "crystal_load_pF": 12.5, "baud_rate_bps": {"code": 6},)"
                                     R"("deviation_kHz": 0.9e2}})");
    ASSERT_TRUE(std::holds_alternative<GivenValues>(parsed)) << std::get<Refusal>(parsed).message;
    const auto checked = checkValues(std::get<GivenValues>(parsed), false);
    ASSERT_TRUE(std::holds_alternative<Request>(checked)) << std::get<Refusal>(checked).message;
    const Request& request = std::get<Request>(checked);
    // at() throws for a field missing from the request, so a dropped setting fails the test
    // instead of reading as position 0.
    EXPECT_EQ(request.positions.at(OptionList::Power), 2);
    // Position 3 is 10 pF in the units test above and each step adds 0.5 pF, so 12.5 pF is
    // position 8.
    EXPECT_EQ(request.positions.at(OptionList::Capacitance), 8);
    EXPECT_EQ(request.positions.at(OptionList::Baud), 6);
    // 90 kHz is (5 + 1) x 15, so position 5.
    EXPECT_EQ(request.positions.at(OptionList::Deviation), 5);
}

} // namespace
} // namespace qvlk::cli
