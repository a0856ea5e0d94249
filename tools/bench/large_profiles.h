#pragma once
// Profiles as long as the reader takes, each of a shape on which a reader
// could spend more than linear time: tens of thousands of keys in one object,
// hundreds of thousands of objects in one list, lists nested as deep as the
// length allows, and a sound profile padded with white space.

#include "cli/files/profile.h"

#include <string>
#include <string_view>
#include <vector>

namespace qvlk::bench {

struct LargeProfile {
    const char* name;
    std::string text;
};

namespace large_profile_detail {

// prefix, then as many units as fit (each from unit(i), comma-separated),
// then suffix: at most the reader's limit in all.
template <class Unit>
std::string filled(std::string_view prefix, Unit unit, std::string_view suffix)
{
    std::string text(prefix);
    const std::size_t room = cli::kProfileLimit - suffix.size();
    for (int i = 0;; ++i) {
        const std::string next = std::string(i == 0 ? "" : ",").append(unit(i));
        if (text.size() + next.size() > room)
            break;
        text += next;
    }
    return text.append(suffix);
}

inline std::string key(int i) { return "\"k" + std::to_string(i) + "\":1"; }

} // namespace large_profile_detail

inline std::vector<LargeProfile> largeProfiles()
{
    using namespace large_profile_detail;
    const std::string head = R"({"format":"qvlk-profile","version":1,)";
    const std::string nested(cli::kProfileLimit / 2, '[');
    const std::string sound = head + R"("settings":{"power_dBm":-6,"parity":"none"}})";
    return {
        {"keys_at_the_top", filled("{", key, "}")},
        {"keys_in_settings", filled(head + R"("settings":{)", key, "}}")},
        {"keys_in_a_code_object", filled(head + R"("settings":{"power_dBm":{)", key, "}}}")},
        {"empty_objects_in_a_list", filled(
                                        head + R"("list":[)", [](int) { return std::string("{}"); }, R"(]})")},
        {"small_objects_in_a_list", filled(
                                        head + R"("list":[)", [](int) { return std::string(R"({"a":1})"); }, "]}")},
        {"nested_lists", nested + std::string(nested.size(), ']')},
        {"padded_profile", sound + std::string(cli::kProfileLimit - sound.size(), ' ')},
    };
}

} // namespace qvlk::bench
