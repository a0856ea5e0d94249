#include "cli/commands.h"

#include "cli/command_table.h"
#include "cli/exit_status.h"
#include "cli/files/file_output.h"
#include "cli/files/port_files.h"
#include "cli/files/profile.h"
#include "cli/ports/port_open.h"
#include "cli/reply_stop.h"
#include "cli/report_text.h"
#include "cli/stop_signal.h"
#include "platform/conversions.h"
#include "serial/delay.h"
#include "serial/link.h"
#include "serial/settings_exchange.h"

namespace qvlk::cli {
namespace {

constexpr const char* kNoModuleMessage =
    "nothing answers: the presence probe read 0. Check that the module is powered and connected "
    "to this port, and that no other program is talking to it";

std::string noProbeReplyMessage(std::chrono::milliseconds window)
{
    return "nothing answers: no reply to the presence probe" + waitedText(window) +
           ". Check that the module is powered and connected to this port, and that no other program is talking "
           "to it";
}

void fail(PortResult& result, int status, std::string message)
{
    result.status = status;
    result.error = std::move(message);
}

std::string queryName(int query)
{
    return "the query of the " + std::string(kWordNames[static_cast<std::size_t>(query)].name);
}

// Why a query of a whole read stopped (0 the presence probe), and its status:
// 7 for the line, 5 for a reply that did not come whole.
void queryStopped(const SerialLink& link, ReplyStop stop, int query, std::size_t length, PortResult& result,
                  const std::string& before, const std::string& after)
{
    if (stop == ReplyStop::None)
        return;
    const std::string why = stop == ReplyStop::NoModule ? std::string(kNoModuleMessage)
                            : stop == ReplyStop::NoReply && query == 0
                                ? noProbeReplyMessage(link.replyWindow())
                                : replyStopText(stop, length, queryName(query), link.replyWindow());
    fail(result, replyStopStatus(stop), before + why + after);
}

void readStopped(const SerialLink& link, const WholeRead& read, PortResult& result, const std::string& before,
                 const std::string& after)
{
    result.nothingAnswered =
        read.query == 0 && (read.stop == WholeRead::Stop::NoModule || read.stop == WholeRead::Stop::NoReply);
    queryStopped(link, read.stop, read.query, read.length, result, before, after);
}

// Every word as the module sent it, or nothing: a reply that was lost or cut
// is never taken for a word of 0.
std::optional<SettingsWords> readWords(SerialLink& link, PortResult& result, const std::string& before = {},
                                       const std::string& after = {})
{
    const WholeRead read = readSettingsWhole(link);
    if (read.stop != WholeRead::Stop::None) {
        readStopped(link, read, result, before, after);
        return std::nullopt;
    }
    return read.words;
}

// The words found, on one line; in labelled lines too when block is set.
void showSettings(PortResult& result, bool block)
{
    const ModuleValues values = decodeSettings(*result.words);
    result.line = valuesLine(values) + " [" + wordsLine(*result.words) + "]";
    if (block)
        result.block = valuesBlock(values, *result.words);
}

// The words read after writing that are not the intent's.
std::string settingsMismatches(const SettingsWords& intended, const SettingsWords& found)
{
    const auto wanted = wordArray(intended);
    const auto read = wordArray(found);
    std::vector<VerifiedWord> words;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        words.push_back({std::string(kWordNames[i].name), wanted[i], read[i]});
    return mismatches(words, "after writing");
}

// The five words, with the stop held so that they all go out or none.
bool sendIntent(SerialLink& link, const SettingsWords& intended, PortResult& result)
{
    result.extra["written"] = wordsJson(intended);
    bool sent = false;
    {
        const StopHeld held(link.delay());
        sent = sendSettingsWords(link, intended);
    }
    if (!sent) {
        // Some words may have gone out before the line failed.
        fail(result, kLineFailed, writeCutText("qvlk read", "the module"));
        return false;
    }
    result.written = "the five words " + wordsLine(intended);
    return true;
}

// The read after a write against the intent.
void verifyIntent(SerialLink& link, const SettingsWords& intended, PortResult& result)
{
    const std::string stopped =
        "the five words were written, but the read that verifies them stopped; the module "
        "may or may not hold them ('qvlk read' shows what it holds): ";
    if (!(result.words = readWords(link, result, stopped)))
        return;
    if (const std::string found = settingsMismatches(intended, *result.words); !found.empty()) {
        fail(result, kVerifyFailed,
             "verification failed: " + found + ". The module did not take the write; check its power and try again");
        return;
    }
    result.verified = true;
    result.done = "written and verified";
    showSettings(result, false);
}

// The settings found before, to --backup; false (and the failure) when they could not be saved.
bool saveBackup(const Job& job, const SettingsWords& before, PortResult& result)
{
    const std::string file = fileForPort(*job.backup, result.port);
    if (const std::string error = writeFileText(file, profileText(decodeSettings(before)), *job.standardOutput);
        !error.empty()) {
        fail(result, kFileError, error + "; nothing was written to the module");
        return false;
    }
    result.notes.push_back("the settings found before were saved to " +
                           (file == kStandardStream ? std::string("standard output") : file));
    result.extra["backup"] = file;
    return true;
}

} // namespace

void readCommand(const Job&, SerialLink& link, PortResult& result)
{
    if (!(result.words = readWords(link, result)))
        return;
    result.done = "read";
    showSettings(result, true);
}

void defaultCommand(const Job&, SerialLink& link, PortResult& result)
{
    const WholeDefault sent = restoreDefaultsWhole(link);
    if (sent.probe != ReplyStop::None) {
        // Nothing but the probe went out, if that: a read changes nothing.
        queryStopped(link, sent.probe, 0, sent.length, result, {},
                     sent.probe == ReplyStop::LineFailed ? "; the restore frame was not sent; the module keeps its "
                                                           "settings"
                                                         : "; the restore frame was not sent");
        return;
    }
    if (!sent.restoreSent) {
        // Its bytes may have gone out in part.
        fail(result, kLineFailed,
             std::string(kLineFailedMessage) +
                 "; the restore frame was not sent: run 'qvlk read' to see what the module holds");
        return;
    }
    if (!(result.words =
              readWords(link, result, "the restore frame was sent, but reading the settings back stopped: ")))
        return;
    result.done = "defaults restored, then read";
    showSettings(result, true);
}

void exportCommand(const Job& job, SerialLink& link, PortResult& result)
{
    if (!(result.words = readWords(link, result)))
        return;
    const std::string file = fileForPort(*job.file, result.port);
    if (const std::string error = writeFileText(file, profileText(decodeSettings(*result.words)), *job.standardOutput);
        !error.empty()) {
        fail(result, kFileError, error);
        return;
    }
    result.done = file == kStandardStream ? "exported to standard output" : "exported to " + file;
    result.extra["file"] = file;
}

void writeCommand(const Job& job, SerialLink& link, PortResult& result)
{
    const std::optional<SettingsWords> before = readWords(link, result, {}, "; nothing was written");
    if (!before)
        return;
    result.before = before;
    result.notes = job.request.notes;
    // The intent, fixed before the first frame: what the module held, with the request put in.
    const ModuleValues wanted = applyRequest(decodeSettings(*before), job.request);
    if (const auto refusal = codeNamingNoItem(wanted)) {
        fail(result, kUsage, refusal->message + "; nothing was written");
        return;
    }
    const SettingsWords intended = compose(wanted.positions, wanted.F);
    if (job.backup && !saveBackup(job, *before, result))
        return;
    // Words read whole and equal to the intent need no frame, and the read
    // that found them has verified them already.
    if (intended == *before) {
        result.unchanged = result.verified = true;
        result.words = before;
        result.done = "unchanged, verified";
        showSettings(result, false);
        return;
    }
    if (sendIntent(link, intended, result))
        verifyIntent(link, intended, result);
}

void portsCommand(const Job& job, SerialLink& link, PortResult& result)
{
    result.done = "can be opened";
    result.extra["open"] = true;
    if (!job.probe)
        return;
    const std::uint16_t word = probeModule(link);
    if (link.lineFailed()) {
        fail(result, kLineFailed, kLineFailedMessage);
        return;
    }
    result.extra["answers"] = word != 0;
    if (word == 0) {
        // Not a failure of the listing: the port is there, nothing answers on it.
        result.done = "nothing answers (the presence probe read 0)";
        return;
    }
    result.extra["config"] = hexText(word, 4);
    result.done = "a module answers (configuration word " + hexText(word, 4) + ")";
}

PortResult runOnPort(const Job& job, const std::string& port)
{
    PortResult result;
    result.port = port;
    if (const int signal = stopRequested()) {
        fail(result, 128 + signal, "stopped by " + stopRequestName(signal) + "; nothing was sent");
        return result;
    }
    OpenedPort opened = openPort(port, job.trace, job.open);
    if (!opened.device) {
        result.extra["open"] = false;
        fail(result, opened.status, opened.message);
        return result;
    }
    // Each port has its own delay and link: ports run side by side, each at
    // the pace of its own module.
    StoppableDelay delay;
    SerialLink link(delay);
    link.adopt(std::move(opened.device));

    try {
        portAction (*job.command)(job, link, result);
    } catch (const Stopped& stopped) {
        fail(result, 128 + stopped.signal,
             "stopped by " + stopRequestName(stopped.signal) + "; " +
                 (result.written.empty() ? std::string("nothing was written to the module")
                  : result.verified
                      ? result.written + " were written and verified"
                      : result.written + " were written, not verified: 'qvlk read' shows what the module holds"));
    }
    return result;
}

} // namespace qvlk::cli
