/*
 * Builds the request of a write from an optional profile and the command line's options. The
 * profile's values form the base and the options replace those they name; only then does
 * checkValues see the merged set. Every failure comes back as a Failure with its exit status.
 */
#include "cli/write_values.h"

#include "cli/files/file_output.h"
#include "cli/files/profile.h"
#include "cli/files/text_encoding.h"

namespace qvlk::cli {
namespace {

// The profile's values as its file gives them.
std::variant<GivenValues, Failure> profileValues(const std::string& profile)
{
    auto text = readFileText(profile, kProfileLimit);
    if (auto* failure = std::get_if<ReadFailure>(&text))
        return Failure{kFileError, failure->message + "; nothing was sent"};
    // Works on the very text that parseProfile reads next, so it has to come first. A file that
    // cannot be read is a file error; bad content is a usage error.
    if (auto refusal = convertToUtf8(std::get<std::string>(text)))
        return Failure{kUsage, profile + ": " + *refusal + "; nothing was sent"};
    auto parsed = parseProfile(std::get<std::string>(text));
    if (auto* refusal = std::get_if<Refusal>(&parsed))
        return Failure{kUsage, profile + ": " + refusal->message + "; nothing was sent"};
    return std::get<GivenValues>(parsed);
}

} // namespace

std::variant<Request, Failure> requestOf(const Args& args, const std::optional<std::string>& profile)
{
    GivenValues given;
    if (profile) {
        auto values = profileValues(*profile);
        if (auto* failure = std::get_if<Failure>(&values))
            return *failure;
        given = std::get<GivenValues>(values);
    }
    // A name that is neither the frequency nor the option of a list is passed over here.
    for (const auto& [name, text] : args.values) {
        GivenValue value{"--" + name, text, std::nullopt};
        if (name == kFrequencyOption) {
            given.frequency = value;
            continue;
        }
        for (const OptionTable& field : listFields())
            if (field.option == name)
                given.lists[field.list] = value;
    }
    // This also catches a profile without values when no option adds one.
    if (given.empty())
        return Failure{kUsage, "nothing to write: give values (--band 433 --frequency 433.92 ...) or --profile FILE"};
    auto checked = checkValues(given, args.nearest);
    if (auto* refusal = std::get_if<Refusal>(&checked))
        return Failure{kUsage, refusal->message + "; nothing was sent"};
    return std::get<Request>(checked);
}

} // namespace qvlk::cli
