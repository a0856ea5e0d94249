#include "cli/profile.h"

#include "platform/conversions.h"
#include "setup/value_names.h"

#include <cmath>

namespace qvlk::cli {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormat = "qvlk-profile";

const char* typeName(const Json& value)
{
    if (value.is_number())
        return "a number";
    if (value.is_string())
        return "a text";
    if (value.is_boolean())
        return "true or false";
    if (value.is_null())
        return "null";
    if (value.is_array())
        return "a list";
    return "an object";
}

// {"code": N} with a whole N, and nothing else in it.
std::variant<int, Refusal> rawCode(const std::string& key, const Json& value)
{
    if (value.size() != 1 || !value.contains("code") || !value["code"].is_number_integer())
        return Refusal{"profile field '" + key + "': an object must be {\"code\": N} with a whole number N"};
    return value["code"].get<int>();
}

std::optional<Refusal> takeValue(const std::string& key, const Json& value, bool wantsNumber,
                                 const std::string& expected, GivenValue& given)
{
    given.source = "profile field '" + key + "'";
    if (value.is_object()) {
        auto code = rawCode(key, value);
        if (auto* refusal = std::get_if<Refusal>(&code))
            return *refusal;
        given.code = std::get<int>(code);
        return std::nullopt;
    }
    if (wantsNumber && value.is_number()) {
        const double number = value.get<double>();
        if (!std::isfinite(number))
            return Refusal{given.source + " is not a finite number"};
        given.text = value.is_number_integer() ? intToText(value.get<std::int64_t>())
                                               : numberToText(number, ".");
        return std::nullopt;
    }
    if (!wantsNumber && value.is_string()) {
        given.text = value.get<std::string>();
        return std::nullopt;
    }
    return Refusal{given.source + " must be " + expected + ", not " + typeName(value)};
}

} // namespace

std::string profileText(const ModuleValues& values)
{
    Json profile;
    profile["format"] = kFormat;
    profile["version"] = kProfileVersion;
    profile["settings"] = valuesJson(values);
    return profile.dump(2) + "\n";
}

std::variant<GivenValues, Refusal> parseProfile(const std::string& text)
{
    Json profile;
    try {
        profile = Json::parse(text);
    } catch (const Json::parse_error& e) {
        return Refusal{std::string("the profile is not JSON: ") + e.what()};
    }
    if (!profile.is_object())
        return Refusal{"the profile must be a JSON object with \"format\", \"version\" and \"settings\""};
    for (const auto& [key, value] : profile.items())
        if (key != "format" && key != "version" && key != "settings")
            return Refusal{"unknown profile field '" + key + "' (known: format, version, settings)"};
    if (!profile.contains("format") || profile["format"] != kFormat)
        return Refusal{std::string("not a qvlk profile: \"format\" must be \"") + kFormat + "\""};
    if (!profile.contains("version") || !profile["version"].is_number_integer() || profile["version"].get<std::int64_t>() < 1)
        return Refusal{"the profile's \"version\" must be a whole number from 1"};
    if (const auto version = profile["version"].get<std::int64_t>(); version > kProfileVersion)
        return Refusal{"the profile is of version " + intToText(version) + ", newer than this qvlk reads (" +
                       intToText(kProfileVersion) + "); use a newer qvlk or export the profile again"};
    if (!profile.contains("settings") || !profile["settings"].is_object())
        return Refusal{"the profile's \"settings\" must be an object"};

    GivenValues given;
    for (const auto& [key, value] : profile["settings"].items()) {
        GivenValue one;
        if (key == kFrequencyKey) {
            if (auto refusal = takeValue(key, value, true, "a number of MHz", one))
                return *refusal;
            given.frequency = one;
            continue;
        }
        const ListField* field = nullptr;
        for (const ListField& f : listFields())
            if (f.key == key)
                field = &f;
        if (!field) {
            std::string known(kFrequencyKey);
            for (const ListField& f : listFields())
                known += ", " + std::string(f.key);
            return Refusal{"unknown profile field '" + key + "' in \"settings\" (known: " + known + ")"};
        }
        const bool number = namesAreNumbers(field->list);
        if (auto refusal = takeValue(key, value, number,
                                     (number ? "a number: " : "a text: ") + allowedNames(field->list), one))
            return *refusal;
        given.lists[field->list] = one;
    }
    return given;
}

} // namespace qvlk::cli
