#include "cli/commands.h"

#include "cli/chip_commands.h"
#include "cli/exit_status.h"
#include "cli/port_open.h"
#include "cli/profile.h"
#include "platform/conversions.h"
#include "serial/delay.h"
#include "serial/link.h"
#include "serial/settings_exchange.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace qvlk::cli {
namespace {

constexpr const char* kNoModuleMessage =
    "nothing answers: the presence probe read 0. Check that the module is powered and connected "
    "to this port, and that no other program is talking to it";

void fail(PortResult& result, int status, std::string message)
{
    result.status = status;
    result.error = std::move(message);
}

// The link failed, or the probe found nothing: both stop the command.
bool exchangeFailed(const SerialLink& link, bool answered, PortResult& result)
{
    if (link.lineFailed()) {
        fail(result, kLineFailed, kLineFailedMessage);
        return true;
    }
    if (!answered) {
        fail(result, kNoModule, kNoModuleMessage);
        return true;
    }
    return false;
}

std::optional<SettingsWords> readWords(SerialLink& link, PortResult& result)
{
    std::optional<SettingsWords> words = readSettings(link);
    if (exchangeFailed(link, words.has_value(), result))
        return std::nullopt;
    return words;
}

void readCommand(SerialLink& link, PortResult& result)
{
    if ((result.words = readWords(link, result)))
        result.done = "read";
}

void defaultCommand(SerialLink& link, PortResult& result)
{
    if (exchangeFailed(link, restoreDefaults(link), result))
        return;
    if ((result.words = readWords(link, result)))
        result.done = "defaults restored, then read";
}

void exportCommand(const Job& job, SerialLink& link, PortResult& result)
{
    if (!(result.words = readWords(link, result)))
        return;
    const std::string file = fileForPort(*job.file, result.port);
    if (const std::string error = writeFileText(file, profileText(decodeSettings(*result.words))); !error.empty()) {
        fail(result, kFileError, error);
        return;
    }
    result.done = "exported to " + file;
    result.extra["file"] = file;
}

void writeCommand(const Job& job, SerialLink& link, PortResult& result)
{
    const std::optional<SettingsWords> before = readWords(link, result);
    if (!before)
        return;
    result.before = before;
    result.notes = job.request.notes;
    if (job.backup) {
        const std::string file = fileForPort(*job.backup, result.port);
        if (const std::string error = writeFileText(file, profileText(decodeSettings(*before))); !error.empty()) {
            fail(result, kFileError, error + "; nothing was written to the module");
            return;
        }
        result.notes.push_back("the settings found before were saved to " + file);
        result.extra["backup"] = file;
    }
    const ModuleValues wanted = applyRequest(decodeSettings(*before), job.request);
    const SettingsWords words = compose(wanted.positions, wanted.F);
    if (exchangeFailed(link, writeSettings(link, words), result))
        return;
    if (!(result.words = readWords(link, result)))
        return;

    const auto written = wordArray(words);
    const auto read = wordArray(*result.words);
    std::string mismatches;
    for (std::size_t i = 0; i < written.size(); ++i)
        if (written[i] != read[i])
            mismatches += std::string(mismatches.empty() ? "" : "; ") + std::string(kWordNames[i].name) +
                          " reads " + hexText(read[i], 4) + " after writing " + hexText(written[i], 4);
    result.extra["written"] = wordsJson(words);
    if (!mismatches.empty()) {
        fail(result, kVerifyFailed,
             "verification failed: " + mismatches + ". The module did not take the write; check its power and try again");
        return;
    }
    result.done = "written and verified";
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

} // namespace

std::string fileForPort(const std::string& file, const std::string& port)
{
    const std::string name = std::filesystem::path(port).filename().string();
    std::string out = file;
    for (std::size_t at = out.find("{port}"); at != std::string::npos; at = out.find("{port}", at + name.size()))
        out.replace(at, 6, name);
    return out;
}

std::string writeFileText(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return "cannot write " + path + ": " + std::error_code(errno, std::generic_category()).message();
        out << text;
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            return "cannot write " + path;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::remove(temporary.c_str());
        return "cannot write " + path + ": " + ec.message();
    }
    return {};
}

PortResult runOnPort(const Job& job, const std::string& port)
{
    PortResult result;
    result.port = port;
    OpenedPort opened = openPort(port, job.trace, job.open);
    if (!opened.device) {
        result.extra["open"] = false;
        fail(result, opened.status, opened.message);
        return result;
    }
    // Each port has its own delay and link: ports run side by side, each at
    // the pace of its own module.
    ClockDelay delay;
    SerialLink link(delay);
    link.adopt(std::move(opened.device));

    if (job.command == "read")
        readCommand(link, result);
    else if (job.command == "default")
        defaultCommand(link, result);
    else if (job.command == "export")
        exportCommand(job, link, result);
    else if (job.command == "write" || job.command == "import")
        writeCommand(job, link, result);
    else if (job.command == "ports")
        portsCommand(job, link, result);
    else if (job.command == "chip")
        chipCommand(job, link, result);
    return result;
}

} // namespace qvlk::cli
