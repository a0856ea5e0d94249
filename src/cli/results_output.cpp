/*
 * Turns a port's result, or the refusal of a whole run, into JSON or text. resultJson builds an
 * object that jsonLine makes into one line, while printResult writes text straight to the streams
 * and refuseRun chooses between the two forms itself. In the text form, messages and port names go
 * through terminalText first.
 */
#include "cli/results_output.h"

#include "cli/quote.h"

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
    // Added last, so an extra with the name of a field above replaces its value.
    for (const auto& [key, value] : r.extra.items())
        j[key] = value;
    return j;
}

// The indent of -1 keeps the object on one line, and a line feed inside a string is escaped.
std::string jsonLine(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

void printResult(const PortResult& r, bool alone, bool failureInListing, std::ostream& out, std::ostream& err)
{
    const std::string port = terminalText(r.port);
    for (const std::string& note : r.notes)
        err << "qvlk: " << port << ": " << terminalText(note) << '\n';
    if (r.status != kOk) {
        if (failureInListing)
            out << port << ": " << terminalText(r.error) << '\n';
        else
            err << "qvlk: " << port << ": " << terminalText(r.error) << '\n';
        return;
    }
    // The line stands in for the block when several ports report or the block is empty.
    out << port << ": " << terminalText(r.done);
    // The block's lines are the tool's own, from the module's words.
    if (!r.block.empty() && alone)
        out << '\n' << r.block;
    else if (!r.line.empty())
        out << ": " << terminalText(r.line) << '\n';
    else
        out << '\n';
}

int refuseRun(bool json, std::string_view command, const Failure& failure, bool suggestHelp, std::ostream& out,
              std::ostream& err)
{
    // JSON goes to out even for a refusal, and suggestHelp has no effect on it.
    if (json) {
        Json j;
        j["command"] = command;
        j["status"] = failure.status;
        j["ok"] = false;
        j["error"] = failure.message;
        out << jsonLine(j) << '\n';
        out.flush();
        return failure.status;
    }
    err << "qvlk: " << terminalText(failure.message) << (suggestHelp ? "\nTry 'qvlk --help'.\n" : "\n");
    return failure.status;
}

} // namespace qvlk::cli
