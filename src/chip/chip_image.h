#pragma once
// The transmitter chip's register image and the bit fields the control panel
// shows: decoding the image into named fields, rebuilding the words the panel
// writes, and the texts the panel shows for the rate divider and the status.
// Pure rules: nothing here sends a frame or shows anything.

#include "chip/register_names.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvlk {

inline constexpr int kChipWordCount = static_cast<int>(kChipCommands.size());
// One word per chip command, indexed by register number.
using ChipImage = std::array<std::uint16_t, kChipWordCount>;

// Register numbers of the words that hold fields.
namespace chip {
inline constexpr int CFG_SET = 1;
inline constexpr int PWR_MAN = 2;
inline constexpr int FREQ_SET = 3;
inline constexpr int RATE_SET = 4;
inline constexpr int POWER_SET = 5;
inline constexpr int LBD_TXSYN = 6;
inline constexpr int PUSH_BTN = 8;
inline constexpr int WKT_CMD = 9;
} // namespace chip

// The panel's seven lists. A list field holds the list's position.
enum class ChipList {
    Band,            // CFG_SET bits 12-11
    ClockOutput,     // CFG_SET bits 10-8
    LoadCapacitance, // CFG_SET bits 7-4
    Deviation,       // CFG_SET bits 2-0
    OutputPower,     // POWER_SET bits 10-8
    LowVoltage,      // LBD_TXSYN bits 4-0: 32 codes, 7 items
    Debounce,        // PUSH_BTN bits 6-5
};
inline constexpr std::array<ChipList, 7> kChipListsInOrder = {
    ChipList::Band,        ChipList::ClockOutput, ChipList::LoadCapacitance, ChipList::Deviation,
    ChipList::OutputPower, ChipList::LowVoltage,  ChipList::Debounce};

// The item texts of a list (UTF-8), position 0 first.
const std::vector<std::string>& chipListItems(ChipList list);
// Where a list's position sits: bits low to low + width - 1 of word reg.
struct ChipListPlace {
    int reg;
    int low;
    int width;
};
const ChipListPlace& chipListPlace(ChipList list);
// The bits a position sets in its field; nothing when the field cannot hold
// it (a position is never cut to the field's width).
std::optional<std::uint16_t> positionBits(int position, const ChipListPlace& place);
// The position the panel is designed with.
int chipListDesignPosition(ChipList list);
// Whether a position names an item of the list.
bool namesChipItem(ChipList list, int position);

// Every field the panel shows, by name. Lists hold positions; a decoded
// position may name no item (only lowVoltage can: its field holds 0 to 31).
struct ChipFields {
    // CFG_SET
    int band = 0;            // bits 12-11
    int clockOutput = 0;     // bits 10-8
    int loadCapacitance = 0; // bits 7-4
    bool ms = false;         // bit 3
    int deviation = 0;       // bits 2-0
    // PWR_MAN, bits 7 down to 0
    bool a1 = false;
    bool a0 = false;
    bool ex = false;
    bool es = false;
    bool ea = false;
    bool eb = false;
    bool et = false;
    bool dc = false;
    // POWER_SET
    bool ook = false;    // bit 11
    int outputPower = 0; // bits 10-8
    // LBD_TXSYN
    bool dwc = false;   // bit 7
    bool ebs = false;   // bit 5
    int lowVoltage = 0; // bits 4-0
    // Shown only: the write sends these words as they were read.
    std::uint16_t frequencyWord = 0; // FREQ_SET bits 11-0, F of the band table
    std::uint8_t rateDivider = 0;    // RATE_SET bits 7-0
    bool p4 = false;                 // PUSH_BTN bit 7
    int debounce = 0;                // PUSH_BTN bits 6-5
    int wakeR = 0;                   // WKT_CMD bits 12-8
    int wakeM = 0;                   // WKT_CMD bits 7-0

    friend bool operator==(const ChipFields&, const ChipFields&) = default;
};

// The PWR_MAN flags in the order of their check boxes, bit 7 first.
inline constexpr std::array<bool ChipFields::*, 8> kPowerManagementFlags = {&ChipFields::a1, &ChipFields::a0,
                                                                            &ChipFields::ex, &ChipFields::es,
                                                                            &ChipFields::ea, &ChipFields::eb,
                                                                            &ChipFields::et, &ChipFields::dc};
inline constexpr std::array<std::string_view, 8> kPowerManagementNames = {"a1", "a0", "ex", "es",
                                                                          "ea", "eb", "et", "dc"};

ChipFields decodeChipImage(const ChipImage& image);

// The write's rebuild of CFG_SET, PWR_MAN, POWER_SET and LBD_TXSYN from the
// fields, over the fixed high bits 0x8000, 0xC000, 0xB000 and 0xC200. A list
// field whose position names no item keeps its bits from the image, so a code
// the panel cannot show survives a write; no other bit depends on the image.
// Every other word and the shown-only fields are left alone. A list whose
// position its field cannot hold is refused: the image is left as it was and
// that list is given back.
[[nodiscard]] std::optional<ChipList> rebuildChipWords(ChipImage& image, const ChipFields& fields);
// The words rebuildChipWords rebuilds.
inline constexpr std::array<int, 4> kRebuiltChipWords = {chip::CFG_SET, chip::PWR_MAN, chip::POWER_SET,
                                                         chip::LBD_TXSYN};

// 10,000,000 / 29 / (R + 1) bit/s, rounded to hundredths, by the general
// number-to-text rule.
std::string bitRateText(std::uint8_t rateDivider, std::string_view separator);

// The status byte: low 8 bits of the status reply word. Its flags, bit 7 first.
inline constexpr std::array<std::string_view, 8> kStatusFlagNames = {"POR", "PB1", "PB2",   "PB3",
                                                                     "PB4", "LBD", "WK-UP", "nIRQ"};
// The flag at index i of kStatusFlagNames.
bool statusFlag(std::uint8_t status, int index);
// Four hexadecimal digits: two zeros, then the byte.
std::string statusText(std::uint8_t status);

} // namespace qvlk
