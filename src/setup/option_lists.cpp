#include "setup/option_lists.h"

namespace qvlk {

namespace {

using Row = OptionRow;

// The rows are laid out by hand, as tables.
// clang-format off
constexpr Row kCapacitance[] = {
    {"8.5pF", "8.5", 0},    {"9pF", "9", 1},        {"9.5pF", "9.5", 2},    {"10pF", "10", 3},
    {"10.5pF", "10.5", 4},  {"11pF", "11", 5},      {"11.5pF", "11.5", 6},  {"12pF", "12", 7},
    {"12.5pF", "12.5", 8},  {"13pF", "13", 9},      {"13.5pF", "13.5", 10}, {"14pF", "14", 11},
    {"14.5pF", "14.5", 12}, {"15pF", "15", 13},     {"15.5pF", "15.5", 14}, {"16pF", "16", 15}};
constexpr Row kBand[] = {{"315波段", "315", 0}, {"433波段", "433", 1}, {"868波段", "868", 2}, {"915波段", "915", 3}};
constexpr Row kDeviation[] = {
    {"+/-15kHz", "15", 0},    {"+/-30kHz", "30", 1},    {"+/-45kHz", "45", 2},    {"+/-60kHz", "60", 3},
    {"+/-75kHz", "75", 4},    {"+/-90kHz", "90", 5},    {"+/-105kHz", "105", 6},  {"+/-120kHz", "120", 7},
    {"+/-135kHz", "135", 8},  {"+/-150kHz", "150", 9},  {"+/-165kHz", "165", 10}, {"+/-180kHz", "180", 11},
    {"+/-195kHz", "195", 12}, {"+/-210kHz", "210", 13}, {"+/-225kHz", "225", 14}, {"+/-240kHz", "240", 15}};
constexpr Row kPower[] = {{"0dBm", "0", 0},     {"-3dBm", "-3", 1},   {"-6dBm", "-6", 2},   {"-9dBm", "-9", 3},
                          {"-12dBm", "-12", 4}, {"-15dBm", "-15", 5}, {"-18dBm", "-18", 6}, {"-21dBm", "-21", 7}};
// Code 0 names no bandwidth.
constexpr Row kBandwidth[] = {{"400kHz", "400", 1}, {"340kHz", "340", 2}, {"270kHz", "270", 3},
                              {"200kHz", "200", 4}, {"134kHz", "134", 5}, {"67kHz", "67", 6}};
constexpr Row kBaud[] = {{"300bps", "300", 0},   {"600bps", "600", 1},   {"1200bps", "1200", 2},
                         {"2400bps", "2400", 3}, {"4800bps", "4800", 4}, {"9600bps", "9600", 5},
                         {"19.2kbps", "19200", 6}};
// The blanks in the reserved items are part of the texts the operator sees.
constexpr Row kDataBits[] = {{"5数据位", "5", 0}, {"6数据位", "6", 1}, {"7数据位", "7", 2}, {"8数据位", "8", 3},
                             {" 保留", "", 4},    {" 保留", "", 5},    {" 保留", "", 6},    {"9数据位", "9", 7}};
constexpr Row kParity[] = {{"无校验", "none", 0}, {"保 留", "", 1}, {"奇校验", "odd", 2}, {"偶校验", "even", 3}};
constexpr Row kStopBits[] = {{"1停止位", "1", 0}, {"2停止位", "2", 1}};
// clang-format on

constexpr std::string_view kBaudSpellings[] = {"bps"};
constexpr std::string_view kDeviationPrefixes[] = {"+/-", "\xC2\xB1"};

// A decoded code that names no row still has a position (code minus the
// first row's code), so every list's codes must follow its positions.
template <std::size_t N>
constexpr bool codesFollowPositions(const Row (&rows)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (rows[i].code != rows[0].code + static_cast<int>(i))
            return false;
    return true;
}
static_assert(codesFollowPositions(kCapacitance) && codesFollowPositions(kBand) && codesFollowPositions(kDeviation) &&
              codesFollowPositions(kPower) && codesFollowPositions(kBandwidth) && codesFollowPositions(kBaud) &&
              codesFollowPositions(kDataBits) && codesFollowPositions(kParity) && codesFollowPositions(kStopBits));

using W = SettingsWords;

using L = OptionList;

// In the order of OptionList: the list, its option, profile key and label;
// rows, unit, names are numbers, other unit spellings, prefixes, start-up
// position, word, lowest bit, width written, width read.
// clang-format off
constexpr OptionTable kTables[] = {
    {L::Capacitance, "load", "crystal_load_pF", "crystal load",
     kCapacitance, "pF", true, {}, {}, 8, &W::config, 0, 4, 4},
    {L::Band, "band", "band_MHz", "band",
     kBand, "MHz", true, {}, {}, 1, &W::config, 4, 2, 2},
    {L::Deviation, "deviation", "deviation_kHz", "deviation",
     kDeviation, "kHz", true, {}, kDeviationPrefixes, 5, &W::deviationPower, 4, 4, 4},
    {L::Power, "power", "power_dBm", "power",
     kPower, "dBm", true, {}, {}, 0, &W::deviationPower, 0, 3, 4},
    {L::Bandwidth, "bandwidth", "bandwidth_kHz", "bandwidth",
     kBandwidth, "kHz", true, {}, {}, 4, &W::bandwidth, 5, 3, 3},
    {L::Baud, "baud", "baud_rate_bps", "baud rate",
     kBaud, "bit/s", true, kBaudSpellings, {}, 5, &W::comFormat, 12, 4, 4},
    {L::DataBits, "data-bits", "data_bits", "data bits",
     kDataBits, "", true, {}, {}, 3, &W::comFormat, 8, 4, 4},
    {L::Parity, "parity", "parity", "parity",
     kParity, "", false, {}, {}, 0, &W::comFormat, 4, 4, 4},
    {L::StopBits, "stop-bits", "stop_bits", "stop bits",
     kStopBits, "", true, {}, {}, 0, &W::comFormat, 0, 4, 4},
};
// clang-format on

constexpr bool tablesInListOrder()
{
    for (std::size_t i = 0; i < std::size(kTables); ++i)
        if (static_cast<std::size_t>(kTables[i].list) != i)
            return false;
    return true;
}
static_assert(tablesInListOrder());

// Every row's code fits the bits a write fills, which lie inside those a read
// takes, inside the word; a code is never cut to fit.
constexpr bool codesFitTheirFields()
{
    for (const OptionTable& table : kTables) {
        if (table.writeWidth > table.readWidth || table.low + table.readWidth > 16)
            return false;
        for (const Row& row : table.rows)
            if (row.code < 0 || row.code >= (1 << table.writeWidth))
                return false;
    }
    return true;
}
static_assert(codesFitTheirFields());

} // namespace

const OptionTable& optionTable(OptionList list) { return kTables[static_cast<int>(list)]; }

} // namespace qvlk
