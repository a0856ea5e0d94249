/*
 * Translates between the chip's 13 raw words and the positions and flags a person sees, with one
 * table, kChipLists, saying where each list sits and how many items it has. Decoding loops over
 * the lists and stores each position through a pointer to member; rebuilding loops over the same
 * lists in the other direction, so both take a list's bit place from the same row. Rebuilding also
 * needs the image that was read, because bits that no item describes come from there. The item
 * texts are built on first use and kept for the program's life.
 */
#include "chip/chip_image.h"

#include "platform/conversions.h"

#include <cmath>
#include <span>

namespace qvlk {

namespace {

// tenths as "<units>.<tenth>", always with one decimal: the items are design
// texts, not numbers in the operator's regional format.
std::string oneDecimal(int tenths) { return intToText(tenths / 10) + "." + intToText(tenths % 10); }

// Shifts the field down to bit 0, then masks it to its width. For 0x8882 with low 11 and width 2,
// the shift gives 0x11 and the mask 3 leaves 1, the band position.
int field(std::uint16_t word, int low, int width) { return (word >> low) & ((1 << width) - 1); }

bool bit(std::uint16_t word, int n) { return ((word >> n) & 1) != 0; }

// A flag that is off gives 0, so the result can be ORed into a word without disturbing its other
// bits; flag(true, 3) is 0x0008.
std::uint16_t flag(bool on, int n) { return on ? static_cast<std::uint16_t>(1u << n) : 0; }

// The lists written out; the others follow a pattern (chipListItems).
constexpr std::string_view kBandItems[] = {"315频段", "433频段", "868频段", "915频段"};
constexpr std::string_view kClockItems[] = {"1MHz输出",   "1.25MHz输出", "1.66MHz输出", "2MHz输出",
                                            "2.5MHz输出", "3.33MHz输出", "5MHz输出",    "10MHz输出"};
// The chip's own output power list: the same texts as the module's power
// list, but held to the chip's three bits and never to the module's table.
constexpr std::string_view kOutputPowerItems[] = {"0dBm",   "-3dBm",  "-6dBm",  "-9dBm",
                                                  "-12dBm", "-15dBm", "-18dBm", "-21dBm"};
constexpr std::string_view kDebounceItems[] = {"按键去抖160毫秒", "按键去抖40毫秒", "按键去抖10毫秒", "无按键去抖"};

// The count may be smaller than the field's range: low voltage has 7 items in a 5-bit field, so
// codes 7 to 31 can be read from a chip but have no text.
struct ChipListRow {
    ChipList list;
    ChipListPlace place;
    int count; // items
    int design;
};

// In the order of ChipList.
// clang-format off
constexpr ChipListRow kChipLists[] = {
    {ChipList::Band,            {chip::CFG_SET, 11, 2},   std::size(kBandItems),        1},
    {ChipList::ClockOutput,     {chip::CFG_SET, 8, 3},    std::size(kClockItems),       0},
    {ChipList::LoadCapacitance, {chip::CFG_SET, 4, 4},    16,                           8},
    {ChipList::Deviation,       {chip::CFG_SET, 0, 3},    8,                            2},
    {ChipList::OutputPower,     {chip::POWER_SET, 8, 3},  std::size(kOutputPowerItems), 0},
    {ChipList::LowVoltage,      {chip::LBD_TXSYN, 0, 5},  7,                            0},
    {ChipList::Debounce,        {chip::PUSH_BTN, 5, 2},   std::size(kDebounceItems),    0},
};
// clang-format on

// Every item's position fits its field, and the rows are in list order.
constexpr bool chipListsFit()
{
    // The index test matters because rowOf takes a row by the enumerator's value and does not
    // search for it. A count of 8 needs a width of at least 3, since 1 << 3 is 8, and a place must
    // end within the 16 bits of a word.
    for (std::size_t i = 0; i < std::size(kChipLists); ++i) {
        const ChipListRow& row = kChipLists[i];
        if (static_cast<std::size_t>(row.list) != i || row.count > (1 << row.place.width) || row.design >= row.count ||
            row.place.low + row.place.width > 16)
            return false;
    }
    return true;
}
static_assert(chipListsFit());

const ChipListRow& rowOf(ChipList list) { return kChipLists[static_cast<std::size_t>(list)]; }

// A list's items by its pattern, as many as its row says.
std::vector<std::string> generated(ChipList list, std::string (*item)(int))
{
    std::vector<std::string> items;
    // The count comes from the row and not from chipListItems, which calls this function while its
    // own statics are still being set up.
    items.reserve(static_cast<std::size_t>(rowOf(list).count));
    for (int i = 0; i < rowOf(list).count; ++i)
        items.push_back(item(i));
    return items;
}

std::vector<std::string> written(std::span<const std::string_view> items) { return {items.begin(), items.end()}; }

// The list's position in its field, the image's bits when it names no item,
// or nothing when its field cannot hold it.
std::optional<std::uint16_t> listBits(ChipList list, int position, std::uint16_t imageWord)
{
    const ChipListPlace& place = chipListPlace(list);
    // Low-voltage code 12 names no item, so with an image word of 0xC20C the mask 0x1F gives back
    // 0x0C, already in place and ready to be ORed in.
    if (!namesChipItem(list, position))
        return static_cast<std::uint16_t>(imageWord & (((1 << place.width) - 1) << place.low));
    return positionBits(position, place);
}

// The field of ChipFields that holds each list's position, in the order of ChipList.
constexpr int ChipFields::*kListMembers[] = {
    &ChipFields::band,        &ChipFields::clockOutput, &ChipFields::loadCapacitance, &ChipFields::deviation,
    &ChipFields::outputPower, &ChipFields::lowVoltage,  &ChipFields::debounce};
// Only the length is checked here. The order of kListMembers must be kept by hand: two swapped
// entries would still compile, and one list's position would land in another's field.
static_assert(std::size(kListMembers) == std::size(kChipLists));

int ChipFields::*chipListMember(ChipList list) { return kListMembers[static_cast<std::size_t>(list)]; }

int listField(const ChipImage& image, ChipList list)
{
    const ChipListPlace& place = chipListPlace(list);
    return field(image[static_cast<std::size_t>(place.reg)], place.low, place.width);
}

} // namespace

const std::vector<std::string>& chipListItems(ChipList list)
{
    // Each list is built once, on the first call, so the references handed out stay valid.
    // Patterned items compute in tenths to stay in integers: load position 8 is 85 + 40 = 125,
    // shown as 12.5, and low-voltage position 6 is 28, shown as 2.8.
    static const std::vector<std::string> band = written(kBandItems);
    static const std::vector<std::string> clock = written(kClockItems);
    static const std::vector<std::string> capacitance =
        generated(ChipList::LoadCapacitance, [](int i) { return "负载电容" + oneDecimal(85 + 5 * i) + "pF"; });
    static const std::vector<std::string> deviation =
        generated(ChipList::Deviation, [](int i) { return "频偏" + intToText(30 * std::int64_t{i + 1}) + "kHz"; });
    static const std::vector<std::string> outputPower = written(kOutputPowerItems);
    static const std::vector<std::string> lowVoltage =
        generated(ChipList::LowVoltage, [](int i) { return oneDecimal(22 + i) + "V低压检测"; });
    static const std::vector<std::string> debounce = written(kDebounceItems);
    switch (list) {
    case ChipList::Band: return band;
    case ChipList::ClockOutput: return clock;
    case ChipList::LoadCapacitance: return capacitance;
    case ChipList::Deviation: return deviation;
    case ChipList::OutputPower: return outputPower;
    case ChipList::LowVoltage: return lowVoltage;
    case ChipList::Debounce: return debounce;
    }
    // Every enumerator returns above; this covers only a value cast from outside the enumeration.
    return band;
}

const ChipListPlace& chipListPlace(ChipList list) { return rowOf(list).place; }

std::optional<std::uint16_t> positionBits(int position, const ChipListPlace& place)
{
    // The test comes before the shift because an oversized position would spill into the
    // neighbouring bits: 4 in the band's two bits at 11 would set bit 13. Position 2 fits and
    // gives 0x1000.
    if (position < 0 || position >= (1 << place.width))
        return std::nullopt;
    return static_cast<std::uint16_t>(position << place.low);
}

int chipListDesignPosition(ChipList list) { return rowOf(list).design; }

bool namesChipItem(ChipList list, int position)
{
    return position >= 0 && position < static_cast<int>(chipListItems(list).size());
}

ChipFields decodeChipImage(const ChipImage& image)
{
    ChipFields f;
    // Positions are stored as read, without asking whether they name an item, so an unlisted
    // low-voltage code reaches the display and the rebuild intact.
    for (const ChipList list : kChipListsInOrder)
        f.*chipListMember(list) = listField(image, list);
    f.ms = bit(image[chip::CFG_SET], 3);
    // Index 0 of the flag table is bit 7, hence 7 - i; the rebuild uses the same formula, and the
    // two must change together.
    for (int i = 0; i < 8; ++i)
        f.*kPowerManagementFlags[static_cast<std::size_t>(i)] = bit(image[chip::PWR_MAN], 7 - i);
    f.ook = bit(image[chip::POWER_SET], 11);
    f.dwc = bit(image[chip::LBD_TXSYN], 7);
    f.ebs = bit(image[chip::LBD_TXSYN], 5);

    f.frequencyWord = static_cast<std::uint16_t>(field(image[chip::FREQ_SET], 0, 12));
    f.rateDivider = static_cast<std::uint8_t>(field(image[chip::RATE_SET], 0, 8));
    f.p4 = bit(image[chip::PUSH_BTN], 7);
    f.wakeR = field(image[chip::WKT_CMD], 8, 5);
    f.wakeM = field(image[chip::WKT_CMD], 0, 8);
    return f;
}

std::optional<ChipList> rebuildChipWords(ChipImage& image, const ChipFields& f)
{
    // Works on a copy: the caller's image stays unchanged until the end, and listBits can still
    // read the original bits after the copy's words have been reset.
    ChipImage rebuilt = image;
    // Each rebuilt word starts from its fixed high bits with its list fields at zero, which lets
    // the loop below OR the positions in. With band 1, clock output 0, load 8, deviation 2 and ms
    // off, CFG_SET becomes 0x8000 + 0x0800 + 0x0080 + 0x0002 = 0x8882.
    rebuilt[chip::CFG_SET] = static_cast<std::uint16_t>(0x8000 | flag(f.ms, 3));
    std::uint16_t pwr = 0xC000;
    for (int i = 0; i < 8; ++i)
        pwr |= flag(f.*kPowerManagementFlags[static_cast<std::size_t>(i)], 7 - i);
    rebuilt[chip::PWR_MAN] = pwr;
    rebuilt[chip::POWER_SET] = static_cast<std::uint16_t>(0xB000 | flag(f.ook, 11));
    rebuilt[chip::LBD_TXSYN] = static_cast<std::uint16_t>(0xC200 | flag(f.dwc, 7) | flag(f.ebs, 5));
    for (const ChipList list : kChipListsInOrder) {
        // PUSH_BTN is not reset above, so ORing a position into it would mix with the bits already
        // there.
        if (list == ChipList::Debounce) // shown only
            continue;
        const auto reg = static_cast<std::size_t>(chipListPlace(list).reg);
        const std::optional<std::uint16_t> bits = listBits(list, f.*chipListMember(list), image[reg]);
        if (!bits)
            return list;
        rebuilt[reg] = static_cast<std::uint16_t>(rebuilt[reg] | *bits);
    }
    image = rebuilt;
    return std::nullopt;
}

std::string bitRateText(std::uint8_t rateDivider, std::string_view separator)
{
    // The divider is widened to int before 1 is added, so 255 divides by 256 and 0 divides by 1. A
    // divider of 71 gives 344827.586 / 72 = 4789.272, rounded to 4789.27.
    const long double k = 10000000.0L / 29.0L;
    const long double rate = std::round(k / (rateDivider + 1) * 100.0L) / 100.0L;
    return numberToText(rate, separator);
}

// The index must be 0 to 7 and counts down from bit 7: status 0x84 has indexes 0 and 5 set, which
// are POR and LBD.
bool statusFlag(std::uint8_t status, int index) { return ((status >> (7 - index)) & 1) != 0; }

std::string statusText(std::uint8_t status) { return hexText(status, 4); }

} // namespace qvlk
