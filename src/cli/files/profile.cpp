/*
 * Writes module values as a JSON profile and turns such a text back into given values.
 * parseProfile checks the outer object first, then hands the entries of "settings" to takeValue,
 * which keeps either a raw code or a text along with where it came from. Names are not looked up
 * here: the text is passed on as given. The first problem found ends the parse with a Refusal, so
 * a caller never gets half a profile.
 */
#include "cli/files/profile.h"

#include "cli/files/profile_document.h"
#include "cli/quote.h"
#include "platform/conversions.h"
#include "setup/value_names.h"

#include <cstdint>
#include <limits>

namespace qvlk::cli {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormat = "qvlk-profile";

// Words for the end of "must be ..., not ...". What passes none of the tests is taken for an
// object.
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

// An integral JSON number as a signed 64-bit value: larger ones (up to 2^64 - 1
// the library keeps as unsigned) lie outside every field, and are said to.
std::optional<std::int64_t> wholeNumber(const Json& value)
{
    // Asked before is_number_integer, which is true for unsigned numbers too: read as signed, 2^64
    // - 1 would come out as -1.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    // Numbers with a fraction or exponent end here, and so does 1.0, which the library keeps as
    // floating point.
    return std::nullopt;
}

// A whole number as text for the name rules, digit for digit (never through
// a narrower type). Fractional numbers are taken as written.
std::string wholeNumberText(const Json& value)
{
    if (value.is_number_unsigned())
        return std::to_string(value.get<std::uint64_t>());
    // The value must be integral; takeValue makes sure of that before it calls.
    return intToText(value.get<std::int64_t>());
}

// {"code": N} with a whole N, and nothing else in it.
std::variant<std::int64_t, Refusal> rawCode(const std::string& key, const Json& value)
{
    const std::string shape =
        "profile field " + quotedValue(key) + ": an object must be {\"code\": N} with a whole number N";
    // The size test turns down {"code": 1, "x": 2}, and contains keeps at() below from throwing on
    // a missing key.
    if (value.size() != 1 || !value.contains("code"))
        return Refusal{shape};
    const Json& code = value.at("code");
    // A number such as 9223372036854775808 is whole but too large for 64 signed bits, so it gets
    // its own message instead of the one about the shape.
    if (code.is_number_unsigned() && !wholeNumber(code))
        return Refusal{"profile field " + quotedValue(key) + ": code " + std::to_string(code.get<std::uint64_t>()) +
                       " does not fit its field"};
    const auto n = wholeNumber(code);
    if (!n)
        return Refusal{shape};
    return *n;
}

// Fills given from one JSON value, or says why it cannot. An object is tried first, so {"code": N}
// works for number and text fields alike; otherwise the JSON type must match wantsNumber. The
// source is set before anything can fail, as the last message starts with it.
std::optional<Refusal> takeValue(const ProfileDocument& document, const std::string& key, const Json& value,
                                 bool wantsNumber, const std::string& expected, GivenValue& given)
{
    given.source = "profile field " + quotedValue(key);
    if (value.is_object()) {
        auto code = rawCode(key, value);
        if (auto* refusal = std::get_if<Refusal>(&code))
            return *refusal;
        given.code = std::get<std::int64_t>(code);
        return std::nullopt;
    }
    if (wantsNumber && value.is_number()) {
        // A parsed fraction no longer knows its spelling (433.920 and 433.92 are one value), so
        // its text is fetched from the document by key.
        given.text = value.is_number_integer() ? wholeNumberText(value) : document.settingsNumber(key);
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
    // The ordered JSON type keeps the order of insertion, so "format" and "version" come out ahead
    // of the settings.
    Json profile;
    profile["format"] = kFormat;
    profile["version"] = kProfileVersion;
    profile["settings"] = valuesJson(values);
    return profile.dump(2) + "\n";
}

std::variant<GivenValues, Refusal> parseProfile(const std::string& text)
{
    auto document = parseProfileDocument(text);
    if (auto* refusal = std::get_if<Refusal>(&document))
        return *refusal;
    // read and profile refer into document, which must outlive them.
    const ProfileDocument& read = std::get<ProfileDocument>(document);
    const Json& profile = read.json;
    if (!profile.is_object())
        return Refusal{"the profile must be a JSON object with \"format\", \"version\" and \"settings\""};
    for (const auto& [key, value] : profile.items())
        if (key != "format" && key != "version" && key != "settings")
            return Refusal{"unknown profile field " + quotedValue(key) + " (known: format, version, settings)"};
    if (!profile.contains("format") || profile.at("format") != kFormat)
        return Refusal{std::string("not a qvlk profile: \"format\" must be \"") + kFormat + "\""};
    // Null when the field is missing, so that a missing version and one of the wrong type share a
    // message. 0 fails in the unsigned branch below, -1 in the signed one.
    const Json* version = profile.contains("version") ? &profile.at("version") : nullptr;
    // A whole number the library keeps as unsigned (0 included) or as signed.
    if (!version || !version->is_number_integer() ||
        (version->is_number_unsigned() ? version->get<std::uint64_t>() < 1 : version->get<std::int64_t>() < 1))
        return Refusal{"the profile's \"version\" must be a whole number from 1"};
    // A version too large for 64 signed bits yields no number and counts as newer; dump() still
    // shows it in full.
    if (const auto number = wholeNumber(*version); !number || *number > kProfileVersion)
        return Refusal{"the profile is of version " + version->dump() + ", newer than this qvlk reads (" +
                       intToText(kProfileVersion) + "); use a newer qvlk or export the profile again"};
    if (!profile.contains("settings") || !profile.at("settings").is_object())
        return Refusal{"the profile's \"settings\" must be an object"};

    // An empty "settings" object is accepted and leaves this without values.
    GivenValues given;
    for (const auto& [key, value] : profile.at("settings").items()) {
        GivenValue one;
        if (key == kFrequencyKey) {
            if (auto refusal = takeValue(read, key, value, true, "a number of MHz", one))
                return *refusal;
            given.frequency = one;
            continue;
        }
        const OptionTable* field = nullptr;
        for (const OptionTable& f : listFields())
            if (f.key == key)
                field = &f;
        if (!field) {
            std::string known(kFrequencyKey);
            for (const OptionTable& f : listFields())
                known += ", " + std::string(f.key);
            return Refusal{"unknown profile field " + quotedValue(key) + " in \"settings\" (known: " + known + ")"};
        }
        // Decides which JSON type the field takes: where the names are numbers, 5 is accepted and
        // "5" in quotes is refused.
        const bool number = field->namesAreNumbers;
        if (auto refusal = takeValue(read, key, value, number,
                                     (number ? "a number: " : "a text: ") + allowedNames(field->list), one))
            return *refusal;
        // Stored under the list the field belongs to, not under its key in the profile.
        given.lists[field->list] = one;
    }
    return given;
}

} // namespace qvlk::cli
