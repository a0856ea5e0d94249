/*
 * Turns a port's result, or a refusal of the run, into JSON or text. resultJson only builds an
 * object and leaves the writing to its caller, while printResult and refuseRun write to the
 * streams they are given. Keys stay in the order they are set, so the order of the statements is
 * the order of the output.
 */
#include "cli/results_output.h"

namespace qvlk::cli {

using Json = nlohmann::ordered_json;

Json resultJson(std::string_view command, const PortResult& r)
{
    Json j;
    j["port"] = r.port;
    j["command"] = command;
    j["status"] = r.status;
    j["ok"] = r.status == kOk;
    if (r.status != kOk)
        j["error"] = r.error;
    else
        j["done"] = r.done;
    if (!r.notes.empty())
        j["notes"] = r.notes;
    if (r.words) {
        j["settings"] = valuesJson(decodeSettings(*r.words));
        j["words"] = wordsJson(*r.words);
    }
    if (r.before)
        j["before"] = wordsJson(*r.before);
    // Extra fields come last; one named like a field above replaces that value in place.
    for (const auto& [key, value] : r.extra.items())
        j[key] = value;
    return j;
}

void printResult(const PortResult& r, bool alone, bool failureInListing, std::ostream& out, std::ostream& err)
{
    for (const std::string& note : r.notes)
        err << "qvlk: " << r.port << ": " << note << '\n';
    if (r.status != kOk) {
        if (failureInListing)
            out << r.port << ": " << r.error << '\n';
        else
            err << "qvlk: " << r.port << ": " << r.error << '\n';
        return;
    }
    out << r.port << ": " << r.done;
    // The block is written as it stands, with no newline added after it.
    if (!r.block.empty() && alone)
        out << '\n' << r.block;
    else if (!r.line.empty())
        out << ": " << r.line << '\n';
    else
        out << '\n';
}

int refuseRun(bool json, std::string_view command, const Failure& failure, bool suggestHelp, std::ostream& out,
              std::ostream& err)
{
    if (json) {
        Json j;
        j["command"] = command;
        j["status"] = failure.status;
        j["ok"] = false;
        j["error"] = failure.message;
        out << j.dump() << '\n';
        out.flush();
        return failure.status;
    }
    err << "qvlk: " << failure.message << (suggestHelp ? "\nTry 'qvlk --help'.\n" : "\n");
    return failure.status;
}

} // namespace qvlk::cli
