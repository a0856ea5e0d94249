// The register image's fields: decoding every field, rebuilding the written
// words, codes the lists cannot show, and the panel's texts.

#include "chip/chip_image.h"

#include "setup/param_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace qvlk {
namespace {

// One field: a word that sets it (and nothing else of its word), and the
// decoded value that word must give.
struct FieldCase {
    const char* name;
    int reg;
    std::uint16_t word;
    // Asks for the exact value the word carries. No row may accept a zero field:
    // FieldsDoNotOverlap runs each predicate on words that leave its field at zero.
    std::function<bool(const ChipFields&)> decoded;
    bool written; // the write rebuilds it from the field
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// messages; without it a failing row would show as raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

// Each word is the field's value shifted to its place: band 3 is 3 << 11 = 0x1800, wake_r 31 is 31
// << 8 = 0x1F00. Rows marked false belong to words the rebuild leaves as read. Registers may
// repeat, names may not, since they become test names.
const FieldCase kFieldCases[] = {
    {"band", chip::CFG_SET, 0x1800, [](const ChipFields& f) { return f.band == 3; }, true},
    {"clock", chip::CFG_SET, 0x0500, [](const ChipFields& f) { return f.clockOutput == 5; }, true},
    {"capacitance", chip::CFG_SET, 0x00F0, [](const ChipFields& f) { return f.loadCapacitance == 15; }, true},
    {"ms", chip::CFG_SET, 0x0008, [](const ChipFields& f) { return f.ms; }, true},
    {"deviation", chip::CFG_SET, 0x0007, [](const ChipFields& f) { return f.deviation == 7; }, true},
    {"a1", chip::PWR_MAN, 0x0080, [](const ChipFields& f) { return f.a1; }, true},
    {"a0", chip::PWR_MAN, 0x0040, [](const ChipFields& f) { return f.a0; }, true},
    {"ex", chip::PWR_MAN, 0x0020, [](const ChipFields& f) { return f.ex; }, true},
    {"es", chip::PWR_MAN, 0x0010, [](const ChipFields& f) { return f.es; }, true},
    {"ea", chip::PWR_MAN, 0x0008, [](const ChipFields& f) { return f.ea; }, true},
    {"eb", chip::PWR_MAN, 0x0004, [](const ChipFields& f) { return f.eb; }, true},
    {"et", chip::PWR_MAN, 0x0002, [](const ChipFields& f) { return f.et; }, true},
    {"dc", chip::PWR_MAN, 0x0001, [](const ChipFields& f) { return f.dc; }, true},
    {"ook", chip::POWER_SET, 0x0800, [](const ChipFields& f) { return f.ook; }, true},
    {"power", chip::POWER_SET, 0x0700, [](const ChipFields& f) { return f.outputPower == 7; }, true},
    {"dwc", chip::LBD_TXSYN, 0x0080, [](const ChipFields& f) { return f.dwc; }, true},
    {"ebs", chip::LBD_TXSYN, 0x0020, [](const ChipFields& f) { return f.ebs; }, true},
    {"low_voltage", chip::LBD_TXSYN, 0x0006, [](const ChipFields& f) { return f.lowVoltage == 6; }, true},
    {"frequency", chip::FREQ_SET, 0x0FFF, [](const ChipFields& f) { return f.frequencyWord == 4095; }, false},
    {"rate", chip::RATE_SET, 0x00FF, [](const ChipFields& f) { return f.rateDivider == 255; }, false},
    {"p4", chip::PUSH_BTN, 0x0080, [](const ChipFields& f) { return f.p4; }, false},
    {"debounce", chip::PUSH_BTN, 0x0060, [](const ChipFields& f) { return f.debounce == 3; }, false},
    {"wake_r", chip::WKT_CMD, 0x1F00, [](const ChipFields& f) { return f.wakeR == 31; }, false},
    {"wake_m", chip::WKT_CMD, 0x00FF, [](const ChipFields& f) { return f.wakeM == 255; }, false},
};

// The fixed high bits of the four rebuilt words.
std::uint16_t fixedBits(int reg)
{
    // Asked only for rows marked written, all of which lie in these four registers, so no row
    // reaches the default.
    switch (reg) {
    case chip::CFG_SET: return 0x8000;
    case chip::PWR_MAN: return 0xC000;
    case chip::POWER_SET: return 0xB000;
    case chip::LBD_TXSYN: return 0xC200;
    default: return 0;
    }
}

class ChipField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ChipField, IsDecodedFromItsBitsAloneAndWrittenBack)
{
    const FieldCase& c = GetParam();
    ChipImage image{};
    image[static_cast<std::size_t>(c.reg)] = c.word;
    const ChipFields fields = decodeChipImage(image);
    EXPECT_TRUE(c.decoded(fields));

    ChipImage written = image;
    EXPECT_EQ(rebuildChipWords(written, fields), std::nullopt);
    // A written row gains its register's fixed bits, so band gives 0x8000 | 0x1800 = 0x9800; an
    // unwritten row such as frequency must come back as the 0x0FFF it was.
    const auto expected = c.written ? static_cast<std::uint16_t>(fixedBits(c.reg) | c.word) : c.word;
    EXPECT_EQ(written[static_cast<std::size_t>(c.reg)], expected);
    EXPECT_TRUE(c.decoded(decodeChipImage(written)));
}

INSTANTIATE_TEST_SUITE_P(Chip, ChipField, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChipImage, FieldsDoNotOverlap)
{
    // A word that sets one field sets no other.
    for (const FieldCase& c : kFieldCases) {
        // Both loops run over the same table, giving 24 x 23 pairs; the trace names the row whose
        // word was set, the message below names the field that wrongly answered to it.
        SCOPED_TRACE(c.name);
        for (const FieldCase& other : kFieldCases) {
            if (&other == &c)
                continue;
            ChipImage image{};
            image[static_cast<std::size_t>(c.reg)] = c.word;
            EXPECT_FALSE(other.decoded(decodeChipImage(image))) << other.name;
        }
    }
}

TEST(ChipImage, WriteWithEverythingClearSendsTheFixedBits)
{
    ChipImage image{};
    EXPECT_EQ(rebuildChipWords(image, ChipFields{}), std::nullopt);
    EXPECT_EQ(image, (ChipImage{0, 0x8000, 0xC000, 0, 0, 0xB000, 0xC200, 0, 0, 0, 0, 0, 0}));
}

TEST(ChipImage, WriteLeavesTheOtherWordsAsRead)
{
    ChipImage image;
    image.fill(0xFFFF);
    // The lists start at position 0, not -1: an unselected list would keep its ones from the
    // image, and the rebuilt words below could not be the fixed bits alone.
    ChipFields fields;
    // These four fields belong to words 3, 4, 8 and 9 and differ from the all-ones image, so a
    // rebuild that wrote them would alter words the loop expects at 0xFFFF.
    fields.frequencyWord = 1;
    fields.rateDivider = 2;
    fields.p4 = false;
    fields.wakeM = 3;
    EXPECT_EQ(rebuildChipWords(image, fields), std::nullopt);
    for (int reg : {0, 3, 4, 7, 8, 9, 10, 11, 12})
        EXPECT_EQ(image[static_cast<std::size_t>(reg)], 0xFFFF) << reg;
    // Bits 14-13 of CFG_SET, 13-8 of PWR_MAN, 7-0 of POWER_SET and 6 of
    // LBD_TXSYN are cleared whatever was read.
    EXPECT_EQ(image[1], 0x8000);
    EXPECT_EQ(image[2], 0xC000);
    EXPECT_EQ(image[5], 0xB000);
    EXPECT_EQ(image[6], 0xC200);
}

// A list without a selected item keeps its field's bits from the image, and
// only those bits.
struct UnselectedCase {
    const char* name;
    int reg;
    std::uint16_t read;                     // the word in the image
    std::function<void(ChipFields&)> clear; // leaves that list unselected
    std::uint16_t written;                  // the other fields all at zero
};

void PrintTo(const UnselectedCase& c, std::ostream* os) { *os << c.name; }

class UnselectedList : public ::testing::TestWithParam<UnselectedCase> {};

TEST_P(UnselectedList, KeepsItsBitsFromTheImage)
{
    const UnselectedCase& c = GetParam();
    ChipImage image{};
    image[static_cast<std::size_t>(c.reg)] = c.read;
    // Default fields put zeros everywhere except in the list that clear leaves unselected, so
    // whatever remains beyond the fixed bits was kept from the image.
    ChipFields fields;
    c.clear(fields);
    EXPECT_EQ(rebuildChipWords(image, fields), std::nullopt);
    // In the band row, bits 12-11 of the 0xFFFF read stay as 0x1800, and with the fixed 0x8000 the
    // word is 0x9800. In low_voltage_code_31 the five low bits stay, 0x1F, giving 0xC21F. In
    // power_read_zero there is nothing to keep and the word is the bare 0xB000.
    EXPECT_EQ(image[static_cast<std::size_t>(c.reg)], c.written);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Chip, UnselectedList,
    ::testing::Values(
        UnselectedCase{"low_voltage_code_31", chip::LBD_TXSYN, 0xFFFF, [](ChipFields& f) { f.lowVoltage = -1; }, 0xC21F},
        UnselectedCase{"low_voltage_code_7", chip::LBD_TXSYN, 0x0007, [](ChipFields& f) { f.lowVoltage = -1; }, 0xC207},
        UnselectedCase{"low_voltage_beyond_items", chip::LBD_TXSYN, 0x0015, [](ChipFields& f) { f.lowVoltage = 21; }, 0xC215},
        UnselectedCase{"band", chip::CFG_SET, 0xFFFF, [](ChipFields& f) { f.band = -1; }, 0x9800},
        UnselectedCase{"clock", chip::CFG_SET, 0xFFFF, [](ChipFields& f) { f.clockOutput = -1; }, 0x8700},
        UnselectedCase{"capacitance", chip::CFG_SET, 0xFFFF, [](ChipFields& f) { f.loadCapacitance = -1; }, 0x80F0},
        UnselectedCase{"deviation", chip::CFG_SET, 0xFFFF, [](ChipFields& f) { f.deviation = -1; }, 0x8007},
        UnselectedCase{"power", chip::POWER_SET, 0xFFFF, [](ChipFields& f) { f.outputPower = -1; }, 0xB700},
        UnselectedCase{"power_read_zero", chip::POWER_SET, 0x0000, [](ChipFields& f) { f.outputPower = -1; }, 0xB000}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(ChipImage, LowVoltageCodesBeyondTheListSurviveAReadAndWrite)
{
    // The list has seven items, positions 0 to 6, while the field's five bits hold codes up to 31;
    // the loop takes every code in between.
    for (int code = 7; code < 32; ++code) {
        ChipImage image{};
        // 0xC2A0 is the fixed 0xC200 with dwc (0x0080) and ebs (0x0020) set, so both must also
        // survive the rebuild, through their own fields.
        image[chip::LBD_TXSYN] = static_cast<std::uint16_t>(0xC2A0 | code);
        ChipFields fields = decodeChipImage(image);
        EXPECT_EQ(fields.lowVoltage, code);
        EXPECT_FALSE(namesChipItem(ChipList::LowVoltage, fields.lowVoltage));
        fields.lowVoltage = -1; // what the list reports after it could not show the code
        EXPECT_EQ(rebuildChipWords(image, fields), std::nullopt);
        EXPECT_EQ(image[chip::LBD_TXSYN], 0xC2A0 | code);
    }
}

// A position goes into its field whole or not at all: one the field cannot
// hold is refused, never cut to the field's width (8 in the output power's
// three bits would be 0, full power).
struct PlaceCase {
    const char* name;
    int position;
    // Register, lowest bit and width: {POWER_SET, 8, 3} puts position 7 at 7 << 8 = 0x0700.
    ChipListPlace place;
    std::optional<std::uint16_t> bits;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class PositionBits : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PositionBits, AreThePositionOrNothing)
{
    const PlaceCase& c = GetParam();
    // The last position that fits is 2^width - 1: 7 in three bits, 3 in two, 31 in five. Anything
    // above it or below zero must give no bits.
    EXPECT_EQ(positionBits(c.position, c.place), c.bits);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Chip, PositionBits,
    ::testing::Values(
        PlaceCase{"power_last", 7, {chip::POWER_SET, 8, 3}, 0x0700},
        PlaceCase{"power_first", 0, {chip::POWER_SET, 8, 3}, 0x0000},
        PlaceCase{"power_beyond_three_bits", 8, {chip::POWER_SET, 8, 3}, std::nullopt},
        PlaceCase{"power_far_beyond", 9, {chip::POWER_SET, 8, 3}, std::nullopt},
        PlaceCase{"band_beyond_two_bits", 4, {chip::CFG_SET, 11, 2}, std::nullopt},
        PlaceCase{"low_voltage_last_code", 31, {chip::LBD_TXSYN, 0, 5}, 0x001F},
        PlaceCase{"below_zero", -1, {chip::CFG_SET, 0, 3}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

struct ListCase {
    ChipList list;
    const char* name;
    std::size_t count;
    const char* first;
    const char* last;
    int design;
    const char* designItem;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ChipListItems : public ::testing::TestWithParam<ListCase> {};

TEST_P(ChipListItems, FollowTheirRule)
{
    const ListCase& c = GetParam();
    const auto& items = chipListItems(c.list);
    // Fatal on a mismatch, since front(), back() and the indexing below need a list of the
    // expected length; on an empty one they would be undefined.
    ASSERT_EQ(items.size(), c.count);
    EXPECT_EQ(items.front(), c.first);
    EXPECT_EQ(items.back(), c.last);
    EXPECT_EQ(chipListDesignPosition(c.list), c.design);
    EXPECT_EQ(items[static_cast<std::size_t>(c.design)], c.designItem);
    EXPECT_FALSE(namesChipItem(c.list, -1));
    EXPECT_FALSE(namesChipItem(c.list, static_cast<int>(c.count)));
    EXPECT_TRUE(namesChipItem(c.list, static_cast<int>(c.count) - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Chip, ChipListItems,
    ::testing::Values(
        ListCase{ChipList::Band, "band", 4, "315频段", "915频段", 1, "433频段"},
        ListCase{ChipList::Deviation, "deviation", 8, "频偏30kHz", "频偏240kHz", 2, "频偏90kHz"},
        ListCase{ChipList::ClockOutput, "clock", 8, "1MHz输出", "10MHz输出", 0, "1MHz输出"},
        ListCase{ChipList::LowVoltage, "low_voltage", 7, "2.2V低压检测", "2.8V低压检测", 0, "2.2V低压检测"},
        ListCase{ChipList::LoadCapacitance, "capacitance", 16, "负载电容8.5pF", "负载电容16.0pF", 8, "负载电容12.5pF"},
        ListCase{ChipList::OutputPower, "power", 8, "0dBm", "-21dBm", 0, "0dBm"},
        ListCase{ChipList::Debounce, "debounce", 4, "按键去抖160毫秒", "无按键去抖", 0, "按键去抖160毫秒"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChipListItems, PatternsStepEvenly)
{
    // Positions between the ends follow from a constant step: load 8.5 + 0.5n pF gives 13.0 at 9,
    // voltage 2.2 + 0.1n V gives 2.5 at 3, deviation 30(n + 1) kHz gives 150 at 4, power -3n dBm
    // gives -9 at 3. Whole picofarads keep their ".0".
    const auto& capacitance = chipListItems(ChipList::LoadCapacitance);
    EXPECT_EQ(capacitance[1], "负载电容9.0pF");
    EXPECT_EQ(capacitance[9], "负载电容13.0pF");
    EXPECT_EQ(chipListItems(ChipList::LowVoltage)[3], "2.5V低压检测");
    EXPECT_EQ(chipListItems(ChipList::Deviation)[4], "频偏150kHz");
    EXPECT_EQ(chipListItems(ChipList::OutputPower)[3], "-9dBm");
}

struct RateCase {
    // The register's value R, 0 to 255; the rate is divided by R + 1, so 0 is a valid divider and
    // gives the highest rate.
    int divider;
    const char* text;
};

class BitRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(BitRate, IsRoundedToHundredths)
{
    // The rate is 10000000 / 29 / (R + 1). For R = 35 that is 344827.586 / 36 = 9578.544, shown as
    // 9578.54; for R = 51 it is 6631.2997, which rounds to 6631.30 and loses its trailing zero.
    EXPECT_EQ(bitRateText(static_cast<std::uint8_t>(GetParam().divider), "."), GetParam().text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Chip, BitRate,
                         ::testing::Values(RateCase{0, "344827.59"}, RateCase{1, "172413.79"},
                                           RateCase{35, "9578.54"}, RateCase{51, "6631.3"},
                                           RateCase{28, "11890.61"}, RateCase{255, "1346.98"}));
// clang-format on

TEST(BitRate, UsesTheRegionalSeparator) { EXPECT_EQ(bitRateText(0, ","), "344827,59"); }

TEST(BitRate, NoDividerGivesATie)
{
    // Hundredths exactly half-way would make the rounding direction matter.
    const long double k = 10000000.0L / 29.0L;
    for (int r = 0; r < 256; ++r) {
        const long double cents = k / (r + 1) * 100.0L;
        const long double frac = cents - static_cast<long double>(static_cast<long long>(cents));
        // A fraction this far from one half rounds the same way under any tie rule, and the 1e-6
        // margin is wider than the error of the arithmetic above.
        EXPECT_GT(std::abs(frac - 0.5L), 1e-6L) << r;
    }
}

TEST(ChipImage, FrequencyTextsAtTheEndsOfTheField)
{
    // The word's top four bits are not part of the field: 0xA620 counts as 0x620 = 1568, and 430 +
    // 1568 x 0.0025 = 433.92. Likewise 0xFFFF counts as 4095. Zeros ending the fraction are
    // dropped, the separator with them when nothing is left, as in 430.
    struct {
        int band;
        std::uint16_t word;
        const char* text;
    } cases[] = {
        {1, 0xA620, "433.92"}, {1, 0x0000, "430"},      {3, 0xFFFF, "930.7125"},
        {0, 0x0000, "310"},    {0, 0x0FFF, "320.2375"}, {2, 0x0FFF, "880.475"},
    };
    for (const auto& c : cases) {
        ChipImage image{};
        image[chip::FREQ_SET] = c.word;
        // The same frequency word means another frequency in another band, so the band goes into
        // bits 12-11 of its own register and both are decoded from one image.
        image[chip::CFG_SET] = static_cast<std::uint16_t>(c.band << 11);
        const ChipFields f = decodeChipImage(image);
        EXPECT_EQ(frequencyText(f.frequencyWord, f.band, "."), c.text) << c.word;
    }
}

TEST(ChipStatus, TextAndFlags)
{
    EXPECT_EQ(statusText(0x80), "0080");
    EXPECT_EQ(statusText(0x00), "0000");
    EXPECT_EQ(statusText(0xFF), "00FF");
    for (int bit = 0; bit < 8; ++bit) {
        // One bit at a time: the flag index counts from the top, so bit 7 (0x80) is index 0 and
        // bit 0 (0x01) is index 7, and the other seven flags must be off.
        const auto status = static_cast<std::uint8_t>(1u << bit);
        for (int index = 0; index < 8; ++index)
            EXPECT_EQ(statusFlag(status, index), index == 7 - bit)
                << kStatusFlagNames[static_cast<std::size_t>(index)] << " for bit " << bit;
    }
    EXPECT_EQ(kStatusFlagNames.front(), "POR");
    EXPECT_EQ(kStatusFlagNames.back(), "nIRQ");
}

} // namespace
} // namespace qvlk
