#pragma once
// The nine option lists, one table each: every item's text as the dialog
// shows it, the name the command line and profiles use for it and the code the
// settings word carries, the unit of the names, the start-up item, where the
// code sits in its word, and the names the command line, the profiles and the
// text reports give the list itself. Everything else about a list is read
// from here.

#include "serial/settings_exchange.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qvlk {

// The nine option lists, in the order of the main window's keyboard focus.
enum class OptionList {
    Capacitance, // ComboBox2
    Band,        // ComboBox1
    Deviation,   // ComboBox8
    Power,       // ComboBox9
    Bandwidth,   // ComboBox4
    Baud,        // ComboBox3
    DataBits,    // ComboBox7
    Parity,      // ComboBox10
    StopBits,    // ComboBox11
};
inline constexpr std::array<OptionList, 9> kOptionListsInFocusOrder = {OptionList::Capacitance, OptionList::Band,
                                                                       OptionList::Deviation,   OptionList::Power,
                                                                       OptionList::Bandwidth,   OptionList::Baud,
                                                                       OptionList::DataBits,    OptionList::Parity,
                                                                       OptionList::StopBits};

struct OptionRow {
    std::string_view item; // the dialog's item text (UTF-8)
    std::string_view name; // "433", "12.5", "none"; empty for a reserved item
    int code;              // in the settings word
};

struct OptionTable {
    OptionList list;
    std::string_view option;         // on the command line, after "--": "load"
    std::string_view key;            // the profile's field, with its unit: "crystal_load_pF"
    std::string_view label;          // in the text reports: "crystal load"
    std::span<const OptionRow> rows; // by list position
    std::string_view unit;           // of the names; empty for data bits, parity, stop bits
    bool namesAreNumbers;
    // Taken in a name as well: other spellings of the unit, and the signs
    // written in front of a deviation.
    std::span<const std::string_view> unitSpellings;
    std::span<const std::string_view> prefixes;
    int startupPosition;
    // The code's place: bits low to low + width - 1 of one settings word. A
    // write fills writeWidth bits; a read takes readWidth, which may be more
    // (power: written in bits 2-0, bit 3 always 0, read in bits 3-0).
    std::uint16_t SettingsWords::*word;
    int low;
    int writeWidth;
    int readWidth;

    // The code a position stands for, and back. Codes follow positions, so a
    // decoded code that names no row keeps a position of its own (below 0 or
    // past the last row) and nothing is lost between the two.
    int codeOf(int position) const { return rows.front().code + position; }
    int positionOf(int code) const { return code - rows.front().code; }
    // The largest code a read of the field can carry.
    int largestCode() const { return (1 << readWidth) - 1; }
};

const OptionTable& optionTable(OptionList list);

} // namespace qvlk
