// The checks a write's values pass before anything is sent, and the texts the
// command line shows for the values of the lists.

#include "cli/module_values.h"
#include "cli/value_request.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace qvlk::cli {
namespace {

// Follows a write's values from what the user or a profile gives to the words for the module.
// checkValues turns GivenValues into a Request of list positions and F, or into a Refusal whose
// message says what to give. applyRequest lays that Request over the values decoded from the
// module, codeNamingNoItem looks for codes in the result that stand for no item, and compose makes
// the settings words. The first test covers the way back, from a position to the text shown for
// it.
TEST(ValueText, ShowsCodesThatNameNoItemAsTheirCode)
{
    // Positions count from 0: power runs 0, -3, -6, so position 2 is -6 dBm.
    EXPECT_EQ(valueText(OptionList::Power, 2), "-6 dBm");
    EXPECT_EQ(valueText(OptionList::Deviation, 5), "+/-90 kHz");
    EXPECT_EQ(valueText(OptionList::Power, 12), "code 12 (names no item)");
    // The bandwidth code is the position + 1: code 0 is position -1, code 7 position 6.
    EXPECT_EQ(valueText(OptionList::Bandwidth, -1), "code 0 (names no item)");
    EXPECT_EQ(valueText(OptionList::Bandwidth, 6), "code 7 (names no item)");
    // A reserved entry is worded differently from a code beyond the list.
    EXPECT_EQ(valueText(OptionList::DataBits, 4), "reserved (code 4)");
    EXPECT_EQ(valueText(OptionList::Parity, 0), "none");
}

// ------------------------------------------------------------ checks

GivenValues given(std::initializer_list<std::pair<OptionList, const char*>> lists, const char* frequency = nullptr)
{
    GivenValues g;
    // A std::nullopt code marks the value as text to be looked up; raw codes from a profile fill
    // that third member instead. "--x" merely fills the name's place, so no row should expect an
    // option's name in its message.
    for (const auto& [list, text] : lists)
        g.lists[list] = {"--x", text, std::nullopt};
    // Without a frequency the member stays unset, which differs from an empty text.
    if (frequency)
        g.frequency = GivenValue{"--frequency", frequency, std::nullopt};
    return g;
}

struct CheckCase {
    const char* name;
    GivenValues values;
    // Chooses between refusing and rounding a frequency that lies between two steps: 433.921 is
    // refused with 433.92 named, or taken as 433.92. It doesn't widen a band: 439.76 is refused
    // even when this is true.
    bool nearest;
    int band;            // -1: not set by the request
    // Counts steps within the band. 433.92 MHz gives 1568, since 1568 * 0.0025 = 3.92 above 430.
    int F;               // -1: not set by the request
    const char* refusal; // a part of the message, or nullptr when taken
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class ValueChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ValueChecks, TakeOrRefuseWithWhatToGive)
{
    const CheckCase& c = GetParam();
    const auto result = checkValues(c.values, c.nearest);
    if (c.refusal) {
        // Has to be an ASSERT: std::get on the wrong alternative throws, which would hide the
        // reason for the failure.
        ASSERT_TRUE(std::holds_alternative<Refusal>(result));
        EXPECT_NE(std::get<Refusal>(result).message.find(c.refusal), std::string::npos)
            << std::get<Refusal>(result).message;
        // The band and F of a refused row are not looked at; their -1 is only a filler.
        return;
    }
    // The streamed message is evaluated only when the assertion fails, so the std::get<Refusal>
    // doesn't throw for a taken request.
    ASSERT_TRUE(std::holds_alternative<Request>(result)) << std::get<Refusal>(result).message;
    const Request& request = std::get<Request>(result);
    // The request holds only what was set. A frequency alone brings its band along (867.84 gives
    // position 2), while a band alone leaves F unset.
    const auto band = request.positions.find(OptionList::Band);
    EXPECT_EQ(band == request.positions.end() ? -1 : band->second, c.band);
    EXPECT_EQ(request.F ? *request.F : -1, c.F);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, ValueChecks, ::testing::Values(
    CheckCase{"step_in_band", given({{OptionList::Band, "433"}}, "433.92"), false, 1, 1568, nullptr},
    CheckCase{"frequency_names_its_band", given({}, "867.84"), false, 2, 1568, nullptr},
    CheckCase{"upper_end_reached_exactly", given({}, "929.2725"), false, 3, 3903, nullptr},
    CheckCase{"range_ends_allowed", given({{OptionList::Band, "315"}}, "310.24"), false, 0, 96, nullptr},
    CheckCase{"outside_band_names_range", given({{OptionList::Band, "433"}}, "500"), false, -1, -1,
              "outside the 433 MHz band: 430.24 to 439.75 MHz"},
    CheckCase{"outside_even_with_nearest", given({{OptionList::Band, "433"}}, "439.76"), true, -1, -1,
              "430.24 to 439.75 MHz"},
    CheckCase{"in_no_band", given({}, "500"), false, -1, -1, "lies in no band: 310.24 to 319.75 MHz (315)"},
    CheckCase{"not_a_step_names_nearest", given({}, "433.921"), false, -1, -1,
              "not a step of the 433 MHz band (0.0025 MHz); the nearest step is 433.92 MHz"},
    CheckCase{"upper_end_not_a_step", given({{OptionList::Band, "915"}}, "929.27"), false, -1, -1,
              "the nearest step is 929.2725 MHz"},
    CheckCase{"nearest_taken_on_request", given({}, "433.921"), true, 1, 1568, nullptr},
    CheckCase{"comma_is_no_separator", given({}, "433,92"), false, -1, -1, "write it with a decimal point"},
    CheckCase{"band_alone_keeps_the_word", given({{OptionList::Band, "868"}}), false, 2, -1, nullptr},
    CheckCase{"unlisted_value_names_allowed", given({{OptionList::Power, "-7dBm"}}), false, -1, -1,
              "'-7dBm' is not one of 0, -3, -6, -9, -12, -15, -18, -21 (dBm)"},
    CheckCase{"reserved_item_refused", given({{OptionList::Parity, "保 留"}}), false, -1, -1,
              "none, odd, even"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(ValueChecks, RawCodesFromAProfileMustFitTheirField)
{
    GivenValues g;
    // The code is the position + 1, so code 6 must come out as position 5.
    g.lists[OptionList::Bandwidth] = {"bandwidth_kHz", "", 6};
    // The highest code taken. Raw codes are held to the field and not to a band's range, whose
    // upper end at 915 MHz is 3903.
    g.frequency = GivenValue{"frequency_MHz", "", 4095};
    auto taken = checkValues(g, false);
    ASSERT_TRUE(std::holds_alternative<Request>(taken));
    EXPECT_EQ(std::get<Request>(taken).positions.at(OptionList::Bandwidth), 5);
    EXPECT_EQ(std::get<Request>(taken).F, 4095);

    // Code 7 fits the field but names no item; code 8 does not fit.
    for (const int code : {0, 7, 8}) {
        // The frequency stays at its accepted 4095, so a refusal can only come from the bandwidth.
        g.lists[OptionList::Bandwidth].code = code;
        EXPECT_TRUE(std::holds_alternative<Refusal>(checkValues(g, false))) << code;
    }
    // The bandwidth still holds code 8 here; left in, it would cause the refusal by itself and the
    // frequency check would prove nothing.
    g.lists.clear();
    g.frequency->code = 4096;
    EXPECT_TRUE(std::holds_alternative<Refusal>(checkValues(g, false)));
}

TEST(ApplyRequest, KeepsWhatTheModuleHoldsForValuesNotNamed)
{
    const ModuleValues current = decodeSettings({0x80F3, 0xA620, 0x9852, 0x94A0, 0x5300});
    Request request;
    request.positions[OptionList::Deviation] = 1;
    const ModuleValues wanted = applyRequest(current, request);
    // All five words are compared, so a change to any neighbouring field shows. Only the deviation
    // digit moves, from 5 to 1: 0x9852 becomes 0x9812, with power's 2 beside it kept.
    EXPECT_EQ(compose(wanted.positions, wanted.F), (SettingsWords{0x80F3, 0xA620, 0x9812, 0x94A0, 0x5300}));
    EXPECT_FALSE(codeNamingNoItem(wanted));
}

TEST(ApplyRequest, CodesThatNameNoItemAreRefusedUnlessTheRequestSetsThem)
{
    // Power code 12 and bandwidth code 7 name no item.
    const ModuleValues current = decodeSettings({0x80F3, 0xA620, 0x985C, 0x94E0, 0x5300});
    Request request;
    request.positions[OptionList::Deviation] = 1;
    // Both power and bandwidth are bad here, and power is named first.
    const auto refusal = codeNamingNoItem(applyRequest(current, request));
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->message.find("power holds code 12, which names no item; give --power"), std::string::npos)
        << refusal->message;

    // The same request grows step by step: with power set, the bandwidth's code is the next to be
    // named.
    request.positions[OptionList::Power] = 2;
    const auto bandwidth = codeNamingNoItem(applyRequest(current, request));
    ASSERT_TRUE(bandwidth);
    EXPECT_NE(bandwidth->message.find("bandwidth holds code 7, which names no item; give --bandwidth"),
              std::string::npos)
        << bandwidth->message;

    request.positions[OptionList::Bandwidth] = 0;
    const ModuleValues wanted = applyRequest(current, request);
    EXPECT_FALSE(codeNamingNoItem(wanted));
    // Power C became 2 and deviation 5 became 1 (0x985C to 0x9812); bandwidth position 0 is code
    // 1, so 0x94E0 became 0x9420.
    EXPECT_EQ(compose(wanted.positions, wanted.F), (SettingsWords{0x80F3, 0xA620, 0x9812, 0x9420, 0x5300}));
}

} // namespace
} // namespace qvlk::cli
