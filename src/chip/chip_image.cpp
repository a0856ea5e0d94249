/*
 * Translates between the chip's register image and the fields a person edits. decodeChipImage cuts
 * the fields out by shift and mask, and rebuildChipWords packs four of the words again from fixed
 * high bits, flags and list positions, so the bit positions in the two must stay in step. The item
 * lists decide, through namesChipItem, whether a field or the old image supplies a list's bits.
 * The last functions turn the rate divider and the status byte into texts and flags.
 */
#include "chip/chip_image.h"

#include "platform/conversions.h"
#include "setup/param_model.h"

#include <cmath>

namespace qvlk {

namespace {

// tenths as "<units>.<tenth>", always with one decimal: the items are design
// texts, not numbers in the operator's regional format.
std::string oneDecimal(int tenths) { return intToText(tenths / 10) + "." + intToText(tenths % 10); }

// Calls item with 0 to count - 1, so the argument is the list position. It is a plain function
// pointer, which only a lambda without captures converts to.
std::vector<std::string> generated(int count, std::string (*item)(int))
{
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        items.push_back(item(i));
    return items;
}

// Shifts first, then keeps width bits: field(0x0A80, 8, 3) shifts to 0x0A and masks with 7, giving
// 2.
int field(std::uint16_t word, int low, int width) { return (word >> low) & ((1 << width) - 1); }

bool bit(std::uint16_t word, int n) { return ((word >> n) & 1) != 0; }

// The list's position in its field, or the image's bits when it names no item.
std::uint16_t listBits(ChipList list, int position, std::uint16_t imageWord, int low, int width)
{
    // Width 3 at low 8 gives the mask 0x0700. Position 2 then becomes 0x0200, and a position that
    // names no item leaves those three bits as the image has them.
    const int mask = ((1 << width) - 1) << low;
    if (!namesChipItem(list, position))
        return static_cast<std::uint16_t>(imageWord & mask);
    return static_cast<std::uint16_t>((position << low) & mask);
}

std::uint16_t flag(bool on, int n) { return on ? static_cast<std::uint16_t>(1u << n) : 0; }

} // namespace

const std::vector<std::string>& chipListItems(ChipList list)
{
    // The local lists are built on the first call and live until the program ends, so references
    // to them stay valid.
    static const std::vector<std::string> band = {"315频段", "433频段", "868频段", "915频段"};
    static const std::vector<std::string> clock = {"1MHz输出",   "1.25MHz输出", "1.66MHz输出", "2MHz输出",
                                                   "2.5MHz输出", "3.33MHz输出", "5MHz输出",    "10MHz输出"};
    // Counted in tenths of a picofarad: position 0 is 85, shown as 8.5, and position 15 is 85 + 75
    // = 160, shown as 16.0.
    static const std::vector<std::string> capacitance =
        generated(16, [](int i) { return "负载电容" + oneDecimal(85 + 5 * i) + "pF"; });
    static const std::vector<std::string> deviation =
        generated(8, [](int i) { return "频偏" + intToText(30 * std::int64_t{i + 1}) + "kHz"; });
    static const std::vector<std::string> lowVoltage =
        generated(7, [](int i) { return oneDecimal(22 + i) + "V低压检测"; });
    static const std::vector<std::string> debounce = {"按键去抖160毫秒", "按键去抖40毫秒", "按键去抖10毫秒",
                                                      "无按键去抖"};
    switch (list) {
    case ChipList::Band: return band;
    case ChipList::ClockOutput: return clock;
    case ChipList::LoadCapacitance: return capacitance;
    case ChipList::Deviation: return deviation;
    case ChipList::OutputPower: return startupItems(OptionList::Power); // the main window's power items
    case ChipList::LowVoltage: return lowVoltage;
    case ChipList::Debounce: return debounce;
    }
    // A value outside the enumerators gets the band list, so the function returns a valid
    // reference on every path.
    return band;
}

int chipListDesignPosition(ChipList list)
{
    // These index the items above: Band 1 is 433, LoadCapacitance 8 is 12.5 pF and Deviation 2 is
    // 90 kHz. The other lists start at their first item.
    switch (list) {
    case ChipList::Band: return 1;
    case ChipList::LoadCapacitance: return 8;
    case ChipList::Deviation: return 2;
    default: return 0;
    }
}

bool namesChipItem(ChipList list, int position)
{
    return position >= 0 && position < static_cast<int>(chipListItems(list).size());
}

ChipFields decodeChipImage(const ChipImage& image)
{
    ChipFields f;
    const std::uint16_t cfg = image[chip::CFG_SET];
    f.band = field(cfg, 11, 2);
    f.clockOutput = field(cfg, 8, 3);
    f.loadCapacitance = field(cfg, 4, 4);
    f.ms = bit(cfg, 3);
    f.deviation = field(cfg, 0, 3);

    // Index 0 is a1 at bit 7 and index 7 is dc at bit 0. The rebuild uses the same table and the
    // same 7 - i, so reordering the table would move the flags in both directions.
    for (int i = 0; i < 8; ++i)
        f.*kPowerManagementFlags[static_cast<std::size_t>(i)] = bit(image[chip::PWR_MAN], 7 - i);

    const std::uint16_t power = image[chip::POWER_SET];
    f.ook = bit(power, 11);
    f.outputPower = field(power, 8, 3);

    const std::uint16_t lbd = image[chip::LBD_TXSYN];
    f.dwc = bit(lbd, 7);
    f.ebs = bit(lbd, 5);
    f.lowVoltage = field(lbd, 0, 5);

    f.frequencyWord = static_cast<std::uint16_t>(field(image[chip::FREQ_SET], 0, 12));
    f.rateDivider = static_cast<std::uint8_t>(field(image[chip::RATE_SET], 0, 8));
    f.p4 = bit(image[chip::PUSH_BTN], 7);
    f.debounce = field(image[chip::PUSH_BTN], 5, 2);
    f.wakeR = field(image[chip::WKT_CMD], 8, 5);
    f.wakeM = field(image[chip::WKT_CMD], 0, 8);
    return f;
}

void rebuildChipWords(ChipImage& image, const ChipFields& f)
{
    // Kept because listBits may need the old bits while the new word is put together. With band 1,
    // clock 0, capacitance 8, ms off and deviation 2 the result is 0x8000 + 0x0800 + 0x0080 +
    // 0x0002 = 0x8882.
    const std::uint16_t cfg = image[chip::CFG_SET];
    image[chip::CFG_SET] =
        static_cast<std::uint16_t>(0x8000 | listBits(ChipList::Band, f.band, cfg, 11, 2) |
                                   listBits(ChipList::ClockOutput, f.clockOutput, cfg, 8, 3) |
                                   listBits(ChipList::LoadCapacitance, f.loadCapacitance, cfg, 4, 4) | flag(f.ms, 3) |
                                   listBits(ChipList::Deviation, f.deviation, cfg, 0, 3));

    std::uint16_t pwr = 0xC000;
    for (int i = 0; i < 8; ++i)
        pwr |= flag(f.*kPowerManagementFlags[static_cast<std::size_t>(i)], 7 - i);
    image[chip::PWR_MAN] = pwr;

    image[chip::POWER_SET] = static_cast<std::uint16_t>(
        0xB000 | flag(f.ook, 11) | listBits(ChipList::OutputPower, f.outputPower, image[chip::POWER_SET], 8, 3));

    // A low-voltage code of 20 lies past the 7 items, so bits 4-0 are copied from the image
    // instead of the field.
    image[chip::LBD_TXSYN] =
        static_cast<std::uint16_t>(0xC200 | flag(f.dwc, 7) | flag(f.ebs, 5) |
                                   listBits(ChipList::LowVoltage, f.lowVoltage, image[chip::LBD_TXSYN], 0, 5));
}

std::string bitRateText(std::uint8_t rateDivider, std::string_view separator)
{
    // The divider is widened to int before 1 is added, so 255 gives 256 and 0 divides by 1. R = 35
    // gives 344827.586 / 36 = 9578.544, rounded to 9578.54.
    const long double k = 10000000.0L / 29.0L;
    const long double rate = std::round(k / (rateDivider + 1) * 100.0L) / 100.0L;
    return numberToText(rate, separator);
}

// The index must be 0 to 7 and counts down from the top bit: 0x04 has bit 2 set, which is index 5,
// LBD.
bool statusFlag(std::uint8_t status, int index) { return ((status >> (7 - index)) & 1) != 0; }

std::string statusText(std::uint8_t status) { return hexText(status, 4); }

} // namespace qvlk
