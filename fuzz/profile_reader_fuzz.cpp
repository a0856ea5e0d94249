// The profile reader on arbitrary bytes. Whatever the file holds: reading it
// and checking its values never throws; a profile that is taken holds exactly
// the numbers it was written with (integers digit for digit, codes as given);
// and values that are taken, applied to a module, exported and read again
// give the same values and the same words.

#include "cli/files/profile.h"
#include "cli/value_request.h"
#include "fuzz_check.h"
#include "platform/conversions.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

using namespace qvlk;
using namespace qvlk::cli;

namespace {

using Json = nlohmann::ordered_json;

// The number the document wrote, as the reader must have taken it.
void checkTakenExactly(const std::string& key, const Json& written, const GivenValue& taken)
{
    if (written.is_object()) {
        FUZZ_CHECK(taken.code.has_value(), key);
        FUZZ_CHECK(written.at("code").dump() == intToText(*taken.code), key + ": " + written.dump());
        return;
    }
    FUZZ_CHECK(!taken.code.has_value(), key);
    if (written.is_number_integer())
        FUZZ_CHECK(written.dump() == taken.text, key + ": " + written.dump() + " taken as " + taken.text);
    else if (written.is_number_float())
        FUZZ_CHECK(textToNumber(taken.text, ".") == written.get<double>(),
                   key + ": " + written.dump() + " taken as " + taken.text);
    else
        FUZZ_CHECK(written.get<std::string>() == taken.text, key);
}

const GivenValue* takenFor(const GivenValues& given, const std::string& key)
{
    if (key == kFrequencyKey)
        return given.frequency ? &*given.frequency : nullptr;
    for (const OptionTable& field : listFields())
        if (field.key == key) {
            const auto it = given.lists.find(field.list);
            return it == given.lists.end() ? nullptr : &it->second;
        }
    return nullptr;
}

SettingsWords written(const ModuleValues& base, const Request& request)
{
    const ModuleValues wanted = applyRequest(base, request);
    return compose(wanted.positions, wanted.F);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::variant<GivenValues, Refusal> parsed = Refusal{};
    std::variant<Request, Refusal> checked = Refusal{};
    try {
        parsed = parseProfile(text);
        if (const auto* given = std::get_if<GivenValues>(&parsed))
            checked = checkValues(*given, (size & 1) != 0);
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, std::string("threw: ") + e.what());
    }
    const auto* given = std::get_if<GivenValues>(&parsed);
    if (!given)
        return 0;

    const Json document = Json::parse(text);
    for (const auto& [key, value] : document.at("settings").items()) {
        const GivenValue* taken = takenFor(*given, key);
        FUZZ_CHECK(taken != nullptr, key);
        checkTakenExactly(key, value, *taken);
    }

    const auto* request = std::get_if<Request>(&checked);
    if (!request)
        return 0;
    // Two modules that differ in every field: what the profile names is the
    // same on both, the rest is each module's own.
    const ModuleValues first = decodeSettings({0x80D8, 0xA620, 0x9850, 0x94A0, 0x5300});
    const ModuleValues wanted = applyRequest(first, *request);
    if (codeNamingNoItem(wanted))
        return 0;
    const SettingsWords words = compose(wanted.positions, wanted.F);
    for (const auto& [list, position] : request->positions)
        FUZZ_CHECK(decodeSettings(words).positions.of(list) == position, "a requested value did not survive");
    if (request->F)
        FUZZ_CHECK(decodeSettings(words).F == *request->F, "the frequency word did not survive");

    const std::string exported = profileText(decodeSettings(words));
    const auto again = parseProfile(exported);
    FUZZ_CHECK(std::holds_alternative<GivenValues>(again), exported);
    const auto recheck = checkValues(std::get<GivenValues>(again), false);
    FUZZ_CHECK(std::holds_alternative<Request>(recheck), exported + std::get<Refusal>(recheck).message);
    const ModuleValues second = decodeSettings({0x80F3, 0xAF3F, 0x98A2, 0x94C0, 0x6731});
    FUZZ_CHECK(written(second, std::get<Request>(recheck)) == words, exported);
    return 0;
}
