/*
 * Checks the setup model's pure calculations against literal values: a frequency becomes a 12-bit
 * word and text, list positions become five settings words, and the decoders turn words back into
 * positions. The tests are mostly tables, each a case struct, a PrintTo for failure messages, a
 * fixture and a parameterised test that runs once per row. Where a whole range can be walked,
 * plain loops take over and compare with integer arithmetic or with a round trip. Every test
 * builds its own values, so no state passes between them and their order does not matter.
 */
#include "setup/param_model.h"

#include "platform/conversions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace qvlk {
namespace {

// ------------------------------------------------------------ frequency entry

struct EntryCase {
    // May name no band at all, as the -1, 4 and 99 rows do.
    int band;
    double mhz;
    // The entry after it is forced into the band's range but before it is rounded to a step, so
    // 433.923 stays 433.923 here while the word moves to 1569.
    double clamped;
    std::uint16_t F;
    // The text made from the rounded word, not from the entry. It can therefore differ from
    // clamped: in band 3, 929.27 shows as 929.2725.
    const char* shown;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of EntryCase. Without it a failing row would be reported as raw bytes.
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.mhz << " MHz in band " << c.band; }

class FrequencyEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(FrequencyEntry, ClampsQuantisesAndShows)
{
    // One row traced through: band 1 starts at 430 MHz and steps by 0.0025 MHz, so 433.92 gives
    // 3.92 / 0.0025 = 1568, and 430 + 1568 * 0.0025 gives 433.92 again.
    const EntryCase& c = GetParam();
    const auto entry = frequencyToWord(c.mhz, c.band);
    // Compared exactly, without a tolerance: an entry inside the range must come back as the same
    // double, and one outside it must become exactly the end of the range.
    EXPECT_EQ(entry.clamped, c.clamped);
    EXPECT_EQ(entry.F, c.F);
    EXPECT_EQ(frequencyText(entry.F, c.band, "."), c.shown);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(RangeEnds, FrequencyEntry, ::testing::Values(
    EntryCase{0, 310.24, 310.24, 96, "310.24"},
    EntryCase{0, 319.75, 319.75, 3900, "319.75"},
    EntryCase{0, 310.0, 310.24, 96, "310.24"},
    EntryCase{0, 433.92, 319.75, 3900, "319.75"},
    EntryCase{1, 430.24, 430.24, 96, "430.24"},
    EntryCase{1, 439.75, 439.75, 3900, "439.75"},
    EntryCase{1, 430.2399, 430.24, 96, "430.24"},
    EntryCase{1, 500.0, 439.75, 3900, "439.75"},
    EntryCase{2, 860.48, 860.48, 96, "860.48"},
    EntryCase{2, 879.51, 879.51, 3902, "879.51"},
    EntryCase{2, 0.0, 860.48, 96, "860.48"},
    EntryCase{2, 880.0, 879.51, 3902, "879.51"},
    EntryCase{3, 900.72, 900.72, 96, "900.72"},
    EntryCase{3, 929.27, 929.27, 3903, "929.2725"},  // the end lies between two steps
    EntryCase{3, 0.0, 900.72, 96, "900.72"},
    EntryCase{3, -50.0, 900.72, 96, "900.72"},
    EntryCase{3, 1e300, 929.27, 3903, "929.2725"}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(InsideTheRange, FrequencyEntry, ::testing::Values(
    EntryCase{1, 433.92, 433.92, 1568, "433.92"},
    EntryCase{1, 433.921, 433.921, 1568, "433.92"},
    EntryCase{1, 433.923, 433.923, 1569, "433.9225"},
    EntryCase{2, 868.0, 868.0, 1600, "868"},
    EntryCase{3, 915.0, 915.0, 2000, "915"},
    EntryCase{3, 915.004, 915.004, 2001, "915.0075"},
    EntryCase{0, 315.0, 315.0, 2000, "315"}));
// clang-format on

// A position that names no band works with the 433 band's row.
// clang-format off
INSTANTIATE_TEST_SUITE_P(NoBand, FrequencyEntry, ::testing::Values(
    EntryCase{-1, 433.92, 433.92, 1568, "433.92"},
    EntryCase{4, 500.0, 439.75, 3900, "439.75"},
    EntryCase{99, 0.0, 430.24, 96, "430.24"}));
// clang-format on

TEST(Quantise, RoundsExactHalvesToEven)
{
    // 430.15625 and 430.46875 MHz lie exactly halfway between two steps of
    // the 433 band (q = 62.5 and 187.5).
    EXPECT_EQ(quantise(430.15625, bandRow(1)), 62);
    // The two halves round in opposite directions, 62.5 down and 187.5 up. Rounding halves up
    // would give 63 for the first, and cutting off the fraction would give 187 for the second, so
    // only the pair together pins the rule down.
    EXPECT_EQ(quantise(430.46875, bandRow(1)), 188);
}

TEST(Quantise, ReducesOutsideTheRangeModulo4096)
{
    // Unlike frequencyToWord, quantise does not clamp; the result wraps into 0 to 4095, also for
    // negative q. For example -4000 + 4096 = 96, and -172400 + 43 * 4096 = 3728.
    EXPECT_EQ(quantise(440.24, bandRow(1)), 0); // q = 4096
    EXPECT_EQ(quantise(440.2375, bandRow(1)), 4095);
    EXPECT_EQ(quantise(420.0, bandRow(1)), 96);  // q = -4000
    EXPECT_EQ(quantise(-1.0, bandRow(1)), 3728); // q = -172400
    EXPECT_EQ(quantise(1e300, bandRow(1)), 0);   // a multiple of a large power of two
    EXPECT_EQ(quantise(-1e300, bandRow(3)), 0);
}

TEST(FrequencyWord, WordZeroAndTopInEveryBand)
{
    // Words 0 and 4095 lie outside what frequencyToWord produces, since its lowest word is 96 and
    // its highest 3903, but a decoded word can hold them and must still have a text. The top is
    // the base plus 4095 steps: in band 2, 860 + 4095 * 0.005 = 880.475.
    const char* lowest[kBandCount] = {"310", "430", "860", "900"};
    const char* highest[kBandCount] = {"320.2375", "440.2375", "880.475", "930.7125"};
    for (int band = 0; band < kBandCount; ++band) {
        EXPECT_EQ(frequencyText(0, band, "."), lowest[band]);
        EXPECT_EQ(frequencyText(4095, band, "."), highest[band]);
    }
}

TEST(FrequencyWord, TextUsesTheSeparatorGiven)
{
    EXPECT_EQ(frequencyText(1568, 1, ","), "433,92");
    // The separator may be longer than one byte. The expected literal is split after it because a
    // hex escape takes in every hex digit that follows, so the digits 2725 would otherwise become
    // part of the escape.
    EXPECT_EQ(frequencyText(3903, 3, "\xD9\xAB"),
              "929\xD9\xAB"
              "2725");
}

// The exact decimal of 10 m (b + F / 4000) from integers: ten-thousandths are
// 25 m (4000 b + F).
std::string exactFrequencyText(int band, int F)
{
    const BandRow& row = bandRow(band);
    // Integers keep this expectation free of the floating-point rounding that the tested function
    // might show. Band 1 with F = 1568 gives 25 * (172000 + 1568) = 4339200, that is 433 and 9200
    // ten-thousandths.
    const long long tenThousandths = 25LL * row.m * (4000LL * row.b + F);
    std::string fraction = std::to_string(tenThousandths % 10000);
    // Restores the leading zeros that to_string drops: F = 1 in band 1 leaves 25, which must read
    // 0025 for 430.0025 and not 430.25. The remainder is below 10000, so it has at most four
    // digits and the count cannot go negative.
    fraction.insert(0, 4 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string text = std::to_string(tenThousandths / 10000);
    // When every digit was a zero the separator goes too, so word 0 of band 1 reads 430.
    if (!fraction.empty())
        text += "." + fraction;
    return text;
}

TEST(FrequencyWord, EveryWordShowsItsExactDecimalAndReadsBack)
{
    for (int band = 0; band < kBandCount; ++band) {
        const BandRow& row = bandRow(band);
        for (int F = 0; F <= 4095; ++F) {
            const auto word = static_cast<std::uint16_t>(F);
            const std::string text = frequencyText(word, band, ".");
            ASSERT_EQ(text, exactFrequencyText(band, F)) << "band " << band << " F " << F;

            // What is shown, typed back in, must select the same word.
            const double typed = textToNumber(text, ".");
            // Words outside the band's range are left out because frequencyToWord would clamp them
            // to an end: 430 typed in band 1 gives word 96, not 0. This also skips word 3903 of
            // band 3, whose text 929.2725 lies just above the range's end at 929.27.
            if (typed >= row.low && typed <= row.high) {
                ASSERT_EQ(frequencyToWord(typed, band).F, word) << text;
            }
        }
    }
}

// ------------------------------------------------------------ option lists

const char* listName(OptionList list)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // out a list added without a name here.
    switch (list) {
    case OptionList::Band: return "Band";
    case OptionList::Capacitance: return "Capacitance";
    case OptionList::Deviation: return "Deviation";
    case OptionList::Power: return "Power";
    case OptionList::Bandwidth: return "Bandwidth";
    case OptionList::Baud: return "Baud";
    case OptionList::DataBits: return "DataBits";
    case OptionList::Parity: return "Parity";
    case OptionList::StopBits: return "StopBits";
    }
    return "?";
}

struct ListCase {
    OptionList list;
    // Can be smaller than the number of codes the field holds: Power lists 8 items, but its
    // largest code is 15.
    std::size_t items;
    int startup;
    // Not zero for every list: Bandwidth starts at code 1, so its position is the code less one.
    int firstCode;   // of position 0
    int largestCode; // of an all-ones field
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << listName(c.list); }

class OptionLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(OptionLists, SizeStartupPositionAndBounds)
{
    const ListCase& c = GetParam();
    EXPECT_EQ(startupItems(c.list).size(), c.items);
    EXPECT_EQ(startupPosition(c.list), c.startup);
    EXPECT_EQ(startupPositions().of(c.list), c.startup);
    // Valid positions run from 0 to the item count less one. Both sides of each end are tried, so
    // a bound that is off by one shows up.
    EXPECT_FALSE(namesItem(c.list, -1));
    EXPECT_TRUE(namesItem(c.list, 0));
    EXPECT_TRUE(namesItem(c.list, static_cast<int>(c.items) - 1));
    EXPECT_FALSE(namesItem(c.list, static_cast<int>(c.items)));
}

// The command line takes raw codes up to largestCode and shows codes that
// name no item by codeOf: both must agree with the words themselves.
TEST_P(OptionLists, CodesAgreeWithTheSettingsWords)
{
    const ListCase& c = GetParam();
    const OptionTable& table = optionTable(c.list);
    EXPECT_EQ(table.codeOf(0), c.firstCode);
    EXPECT_EQ(table.largestCode(), c.largestCode);
    // With all bits set each field holds its largest code, whatever its width. The position this
    // gives can lie past the end of the list, for example 15 for Baud with its 7 items, and codeOf
    // must still turn it back into the code.
    const DecodedSettings allOnes = decodeSettings({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
    EXPECT_EQ(table.codeOf(allOnes.positions.of(c.list)), c.largestCode);
    // Walks every code the field can hold, not just the listed ones. Bandwidth code 0 becomes
    // position -1, and that too must pass through compose and decodeSettings unchanged, so a
    // setting that names no item is not lost.
    for (int code = 0; code <= c.largestCode; ++code) {
        const int position = table.positionOf(code);
        EXPECT_EQ(table.codeOf(position), code);
        Positions positions = startupPositions();
        positions.of(c.list) = position;
        EXPECT_EQ(decodeSettings(compose(positions, 0)).positions.of(c.list), position) << code;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(All, OptionLists, ::testing::Values(
    ListCase{OptionList::Band, 4, 1, 0, 3},
    ListCase{OptionList::Capacitance, 16, 8, 0, 15},
    ListCase{OptionList::Deviation, 16, 5, 0, 15},
    ListCase{OptionList::Power, 8, 0, 0, 15},
    ListCase{OptionList::Bandwidth, 6, 4, 1, 7},
    ListCase{OptionList::Baud, 7, 5, 0, 15},
    ListCase{OptionList::DataBits, 8, 3, 0, 15},
    ListCase{OptionList::Parity, 4, 0, 0, 15},
    ListCase{OptionList::StopBits, 2, 0, 0, 15}));
// clang-format on

TEST(OptionListTexts, SteppedListsFollowTheirRule)
{
    const auto& capacitance = startupItems(OptionList::Capacitance);
    const auto& deviation = startupItems(OptionList::Deviation);
    const auto& power = startupItems(OptionList::Power);
    for (int p = 0; p < 16; ++p) {
        // Counted in tenths of a pF to stay in integers. The value always ends in 0 or 5, so the
        // fraction is either absent or .5: p = 8 gives 125 and 12.5pF, p = 15 gives 160 and 16pF.
        const int tenths = 85 + 5 * p;
        const std::string pf = std::to_string(tenths / 10) + (tenths % 10 ? ".5" : "") + "pF";
        EXPECT_EQ(capacitance[p], pf);
        EXPECT_EQ(deviation[p], "+/-" + std::to_string(15 * (p + 1)) + "kHz");
    }
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(power[p], (p == 0 ? std::string("0") : std::string("-").append(std::to_string(3 * p))).append("dBm"));
}

TEST(OptionListTexts, NamedLists)
{
    using V = std::vector<std::string>;
    // The order counts as much as the texts, because an item's position determines the code that
    // goes into the settings word.
    EXPECT_EQ(startupItems(OptionList::Band), (V{"315波段", "433波段", "868波段", "915波段"}));
    EXPECT_EQ(startupItems(OptionList::Bandwidth), (V{"400kHz", "340kHz", "270kHz", "200kHz", "134kHz", "67kHz"}));
    EXPECT_EQ(startupItems(OptionList::Baud),
              (V{"300bps", "600bps", "1200bps", "2400bps", "4800bps", "9600bps", "19.2kbps"}));
    EXPECT_EQ(startupItems(OptionList::StopBits), (V{"1停止位", "2停止位"}));
}

TEST(OptionListTexts, ReservedItemsKeepTheirBlanks)
{
    using V = std::vector<std::string>;
    // The reserved items hold their places so that positions keep matching codes: 9 data bits sits
    // at position 7, and dropping the three before it would move it to 4. The blanks are part of
    // the expected texts.
    EXPECT_EQ(startupItems(OptionList::DataBits),
              (V{"5数据位", "6数据位", "7数据位", "8数据位", " 保留", " 保留", " 保留", "9数据位"}));
    EXPECT_EQ(startupItems(OptionList::Parity), (V{"无校验", "保 留", "奇校验", "偶校验"}));
}

TEST(Positions, OfReachesEachListsOwnField)
{
    Positions p;
    int value = 0;
    // Each list writes a different number, so two lists reaching the same field, or two fields
    // swapped, would show below. The numbers also fix the focus order itself, with capacitance
    // before band.
    for (OptionList list : kOptionListsInFocusOrder)
        p.of(list) = value++;
    EXPECT_EQ(p.capacitance, 0);
    EXPECT_EQ(p.band, 1);
    EXPECT_EQ(p.deviation, 2);
    EXPECT_EQ(p.power, 3);
    EXPECT_EQ(p.bandwidth, 4);
    EXPECT_EQ(p.baud, 5);
    EXPECT_EQ(p.dataBits, 6);
    EXPECT_EQ(p.parity, 7);
    EXPECT_EQ(p.stopBits, 8);
}

struct UnselectedCase {
    std::vector<std::pair<OptionList, int>> changes;
    // Empty when every list's position names an item.
    std::optional<OptionList> first;
};

void PrintTo(const UnselectedCase& c, std::ostream* os)
{
    if (c.changes.empty())
        *os << "startup";
    // Stays empty for the first change only, so two changes print as "Power=12 Band=-1 -> Band".
    const char* gap = "";
    for (const auto& [list, position] : c.changes) {
        *os << gap << listName(list) << '=' << position;
        gap = " ";
    }
    *os << " -> " << (c.first ? listName(*c.first) : "none");
}

class FirstUnselected : public ::testing::TestWithParam<UnselectedCase> {};

TEST_P(FirstUnselected, WalksTheFocusOrder)
{
    // The order in which the changes are made must not affect the answer. With Power set to 12
    // first and Band to -1 second, Band is still reported, since it comes earlier in the focus
    // order.
    Positions p = startupPositions();
    for (const auto& [list, position] : GetParam().changes)
        p.of(list) = position;
    EXPECT_EQ(firstUnselected(p), GetParam().first);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, FirstUnselected, ::testing::Values(
    UnselectedCase{{}, std::nullopt},
    UnselectedCase{{{OptionList::Power, 12}}, OptionList::Power},
    UnselectedCase{{{OptionList::Power, 12}, {OptionList::Band, -1}}, OptionList::Band},
    UnselectedCase{{{OptionList::Band, 4}, {OptionList::Capacitance, 16}}, OptionList::Capacitance},
    UnselectedCase{{{OptionList::StopBits, 2}}, OptionList::StopBits},
    UnselectedCase{{{OptionList::Bandwidth, 6}, {OptionList::Parity, 4}}, OptionList::Bandwidth},
    UnselectedCase{{{OptionList::DataBits, 7}, {OptionList::Baud, 6}}, std::nullopt}));
// clang-format on

// ------------------------------------------------------------ compose and decode

TEST(Compose, StartupSelectionsWithDesignedFrequency)
{
    const SettingsWords words = compose(startupPositions(), 1568);
    // Band 1 goes to bits 5-4 and capacitance 8 to bits 3-0, so 0x80C0 + 0x10 + 0x08 = 0x80D8.
    EXPECT_EQ(words.config, 0x80D8);
    EXPECT_EQ(words.frequency, 0xA620);
    EXPECT_EQ(words.deviationPower, 0x9850);
    // Bandwidth position 4 is code 5, placed from bit 5 up: 0x9400 + 5 * 0x20 = 0x94A0.
    EXPECT_EQ(words.bandwidth, 0x94A0);
    EXPECT_EQ(words.comFormat, 0x5300);
}

TEST(Compose, LowestAndHighestPositions)
{
    Positions low;
    for (OptionList list : kOptionListsInFocusOrder)
        low.of(list) = 0;
    // With every position at 0 the words show their fixed bits, except that bandwidth already
    // carries code 1, which accounts for the 0x20 in 0x9420.
    EXPECT_EQ(compose(low, 0), (SettingsWords{0x80C0, 0xA000, 0x9800, 0x9420, 0x0000}));

    Positions high;
    for (OptionList list : kOptionListsInFocusOrder)
        high.of(list) = static_cast<int>(startupItems(list).size()) - 1;
    // No field may spill into its neighbours at its highest listed position. The last word reads
    // nibble by nibble as baud 6, data bits 7, parity 3 and stop bits 1.
    EXPECT_EQ(compose(high, 4095), (SettingsWords{0x80FF, 0xAFFF, 0x98F7, 0x94C0, 0x6731}));
}

// Every listed position survives compose followed by decode, one list at a time.
TEST(Compose, DecodeGivesBackEveryListedPosition)
{
    for (OptionList list : kOptionListsInFocusOrder) {
        for (int position = 0; namesItem(list, position); ++position) {
            Positions p = startupPositions();
            p.of(list) = position;
            const SettingsWords w = compose(p, 1568);

            Positions back;
            const auto config = decodeConfig(w.config);
            back.band = config.band;
            back.capacitance = config.capacitance;
            const auto deviationPower = decodeDeviationPower(w.deviationPower);
            back.deviation = deviationPower.deviation;
            back.power = deviationPower.power;
            back.bandwidth = decodeBandwidth(w.bandwidth);
            const auto format = decodeComFormat(w.comFormat);
            back.baud = format.baud;
            back.dataBits = format.dataBits;
            back.parity = format.parity;
            back.stopBits = format.stopBits;

            // All nine lists are compared, not just the one that was set, so a field that
            // overwrites another's bits is caught.
            for (OptionList other : kOptionListsInFocusOrder)
                EXPECT_EQ(back.of(other), p.of(other)) << "list " << static_cast<int>(other) << " after setting list "
                                                       << static_cast<int>(list) << " to " << position;
            EXPECT_EQ(decodeFrequency(w.frequency), 1568);
        }
    }
}

struct ConfigCase {
    std::uint16_t word;
    int band;
    int capacitance;
};
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << "word " << hexText(c.word, 4); }
class DecodeConfig : public ::testing::TestWithParam<ConfigCase> {};
TEST_P(DecodeConfig, BandAndCapacitance)
{
    // Just the low six bits count. 0xFFCF has every higher bit set and still gives band 0 with
    // capacitance 15, so the decoder does not check the fixed bits.
    const auto fields = decodeConfig(GetParam().word);
    EXPECT_EQ(fields.band, GetParam().band);
    EXPECT_EQ(fields.capacitance, GetParam().capacitance);
}
// clang-format off
INSTANTIATE_TEST_SUITE_P(Words, DecodeConfig, ::testing::Values(
    ConfigCase{0x80D8, 1, 8},
    ConfigCase{0x0030, 3, 0},
    ConfigCase{0xFFCF, 0, 15},
    ConfigCase{0x0000, 0, 0}));
// clang-format on

TEST(DecodeFrequency, KeepsTwelveBits)
{
    EXPECT_EQ(decodeFrequency(0xA620), 1568);
    EXPECT_EQ(decodeFrequency(0xAFFF), 4095);
    // The top four bits are dropped and not checked: 0xF000 gives 0 just as 0xA000 would.
    EXPECT_EQ(decodeFrequency(0xF000), 0);
    EXPECT_EQ(frequencyText(decodeFrequency(0xAFFF), 1, "."), "440.2375");
}

struct DeviationPowerCase {
    std::uint16_t word;
    int deviation;
    int power;
};
void PrintTo(const DeviationPowerCase& c, std::ostream* os) { *os << "word " << hexText(c.word, 4); }
class DecodeDeviationPower : public ::testing::TestWithParam<DeviationPowerCase> {};
TEST_P(DecodeDeviationPower, FourBitsEach)
{
    // Deviation is bits 7-4 and power bits 3-0; the high byte has no influence, as 0xFF08 giving 0
    // and 8 shows.
    const auto fields = decodeDeviationPower(GetParam().word);
    EXPECT_EQ(fields.deviation, GetParam().deviation);
    EXPECT_EQ(fields.power, GetParam().power);
}
// clang-format off
INSTANTIATE_TEST_SUITE_P(Words, DecodeDeviationPower, ::testing::Values(
    DeviationPowerCase{0x9850, 5, 0},
    DeviationPowerCase{0x985C, 5, 12},  // power 12 names no item
    DeviationPowerCase{0x98F7, 15, 7},
    DeviationPowerCase{0x00FF, 15, 15},
    DeviationPowerCase{0xFF08, 0, 8}));
// clang-format on

TEST(DecodeDeviationPower, PowerOutsideTheListSelectsNothing)
{
    // The decoder hands on power 12 as it stands instead of forcing it into the list, so the
    // caller has to ask namesItem. The deviation in the same word remains usable.
    EXPECT_FALSE(namesItem(OptionList::Power, decodeDeviationPower(0x985C).power));
    EXPECT_TRUE(namesItem(OptionList::Deviation, decodeDeviationPower(0x985C).deviation));
}

struct BandwidthCase {
    std::uint16_t word;
    int position;
};
void PrintTo(const BandwidthCase& c, std::ostream* os) { *os << "word " << hexText(c.word, 4); }
class DecodeBandwidth : public ::testing::TestWithParam<BandwidthCase> {};
// The code is bits 7-5: 0x94A0 holds 5 there and gives position 4.
TEST_P(DecodeBandwidth, CodeMinusOne) { EXPECT_EQ(decodeBandwidth(GetParam().word), GetParam().position); }
// clang-format off
INSTANTIATE_TEST_SUITE_P(Words, DecodeBandwidth, ::testing::Values(
    BandwidthCase{0x9420, 0},
    BandwidthCase{0x94A0, 4},
    BandwidthCase{0x94C0, 5},
    BandwidthCase{0x9400, -1},  // code 0
    BandwidthCase{0x94E0, 6},   // code 7
    BandwidthCase{0x941F, -1},  // bits 4-0 are ignored
    BandwidthCase{0x94B0, 4},
    BandwidthCase{0xFFFF, 6}));
// clang-format on

TEST(DecodeBandwidth, CodesZeroAndSevenSelectNothing)
{
    // The two codes miss the list on opposite sides, as position -1 and as position 6, one past
    // the last item. A check of the upper bound alone would accept the first.
    EXPECT_FALSE(namesItem(OptionList::Bandwidth, decodeBandwidth(0x9400)));
    EXPECT_FALSE(namesItem(OptionList::Bandwidth, decodeBandwidth(0x94E0)));
}

struct ComFormatCase {
    std::uint16_t word;
    int baud;
    int dataBits;
    int parity;
    int stopBits;
};
void PrintTo(const ComFormatCase& c, std::ostream* os) { *os << "word " << hexText(c.word, 4); }
class DecodeComFormat : public ::testing::TestWithParam<ComFormatCase> {};
TEST_P(DecodeComFormat, FourNibbles)
{
    // From the top nibble down the fields are baud, data bits, parity and stop bits. In 0x7842
    // each is exactly one past its list's last item, and the decoder must still return it
    // unchanged.
    const ComFormatCase& c = GetParam();
    const auto fields = decodeComFormat(c.word);
    EXPECT_EQ(fields.baud, c.baud);
    EXPECT_EQ(fields.dataBits, c.dataBits);
    EXPECT_EQ(fields.parity, c.parity);
    EXPECT_EQ(fields.stopBits, c.stopBits);
}
// clang-format off
INSTANTIATE_TEST_SUITE_P(Words, DecodeComFormat, ::testing::Values(
    ComFormatCase{0x5300, 5, 3, 0, 0},
    ComFormatCase{0x6731, 6, 7, 3, 1},
    ComFormatCase{0xFFFF, 15, 15, 15, 15},
    ComFormatCase{0x7842, 7, 8, 4, 2}));
// clang-format on

} // namespace
} // namespace qvlk
