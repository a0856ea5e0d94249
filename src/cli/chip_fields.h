#pragma once
// The chip panel's register image as named fields for the command line: the
// lists by the number their items carry ("433" for "433频段", "2.5" for
// "2.5V低压检测"), the check boxes as on and off, the shown-only values as the
// panel shows them. A list position that names no item is its raw code.

#include "chip/chip_image.h"

#include <nlohmann/json.hpp>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qvlk::cli {

struct ChipListField {
    ChipList list;
    std::string_view option; // "--" + option for chip write; empty: shown only
    std::string_view key;    // in --json, with its unit
    std::string_view label;
    std::string_view unit;
    int ChipFields::*member;
};
const std::array<ChipListField, 7>& chipListFields();
// "output power".
std::string chipListLabel(ChipList list);

struct ChipFlagField {
    std::string_view name; // option, key and label
    bool ChipFields::*member;
    bool writable;
};
const std::array<ChipFlagField, 13>& chipFlagFields();

// The options chip write takes.
std::vector<std::string_view> chipWriteOptions();

// A list position's name ("433", "none"), empty when it names no item.
std::string chipValueName(ChipList list, int position);

// The fields by name for --json, and as labelled text.
nlohmann::ordered_json chipFieldsJson(const ChipFields& fields);
nlohmann::ordered_json chipWordsJson(const ChipImage& image);
std::string chipFieldsBlock(const ChipFields& fields, const ChipImage& image);
std::string chipFieldsLine(const ChipFields& fields, const ChipImage& image);

// The changes chip write asks for, checked before anything is sent.
struct ChipRequest {
    std::map<ChipList, int> lists;
    std::vector<std::pair<bool ChipFields::*, bool>> flags;
};
std::variant<ChipRequest, std::string> checkChipValues(const std::vector<std::pair<std::string, std::string>>& values);
void applyChipRequest(ChipFields& fields, const ChipRequest& request);

} // namespace qvlk::cli
