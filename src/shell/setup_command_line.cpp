/*
 * Reads the dialog's command line into one action and carries out those that need no window.
 * parseSetupCommandLine only decides and prints nothing; finishBeforeWindows then prints and gives
 * an exit status, or gives none when the dialog should start. portFailureLine is separate and
 * words a port that failed to open.
 */
#include "shell/setup_command_line.h"

#include "platform/port_name.h"
#include "platform/port_open_failure.h"
#include "platform/start_text.h"

#include <string_view>

namespace qvlk {
namespace {

constexpr std::string_view kPortLong = "--port";

#ifdef _WIN32
// These two only fill in the usage text; with no port given, the parser leaves the port empty
// instead of using them.
constexpr const char* kDefaultPort = "COM1";
constexpr const char* kExamplePort = "COM5";
#else
constexpr const char* kDefaultPort = "$QVLK_COM1, else /dev/ttyS0";
constexpr const char* kExamplePort = "/dev/ttyUSB0";
#endif

SetupCommandLine refused(std::string why) { return {SetupCommandLine::Action::Refused, std::nullopt, std::move(why)}; }

} // namespace

SetupCommandLine parseSetupCommandLine(const std::vector<std::string>& words)
{
    SetupCommandLine line;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Help and version end the parse at once: words after them are not looked at, but a bad
        // word before them has already been refused.
        if (word == "-h" || word == "--help")
            return {SetupCommandLine::Action::Help, std::nullopt, {}};
        if (word == "--version")
            return {SetupCommandLine::Action::Version, std::nullopt, {}};
        std::optional<std::string> device;
        if (word == "-p" || word == kPortLong) {
            if (i + 1 == words.size())
                return refused(word + " needs a DEVICE");
            // The next word is taken whatever it looks like, so "--port --help" names a device
            // "--help".
            device = words[++i];
        } else if (word.starts_with(std::string(kPortLong) + "=")) {
            // Skips the six characters of "--port" and the "="; for a bare "--port=" this gives an
            // empty text, which is refused below.
            device = word.substr(kPortLong.size() + 1);
        } else {
            return refused("unknown argument '" + word + "'");
        }
        if (device->empty())
            return refused(std::string(kPortLong) + " needs a DEVICE, not an empty name");
        // Refused even when both words name the same device.
        if (line.port)
            return refused("--port is given twice; the dialog has one port");
        line.port = device;
    }
    return line;
}

std::string setupUsage()
{
    // The first literal is made a std::string because the port names are plain pointers, which +
    // cannot join to a literal.
    return std::string(
               "usage: qvlk-setup [--port DEVICE]\n\n"
               "The setup dialog of the QV-LK radio module.\n\n"
               "  -p, --port DEVICE  the serial device of the module (port 1).\n"
               "                     Default: ") +
           kDefaultPort +
           "\n"
           "  -h, --help         this text\n"
           "  --version          the program's version\n\n"
           "Find the adapter's device with 'qvlk ports' ('qvlk ports --probe' asks each\n"
           "one whether a module answers), then start the dialog on it:\n"
           "  qvlk-setup --port " +
           kExamplePort + "\n";
}

std::optional<int> finishBeforeWindows(const SetupCommandLine& line)
{
    switch (line.action) {
    case SetupCommandLine::Action::Run: return std::nullopt;
    case SetupCommandLine::Action::Help: showStartText(setupUsage(), false); return 0;
    case SetupCommandLine::Action::Version: showStartText("qvlk-setup " QVLK_VERSION "\n", false); return 0;
    case SetupCommandLine::Action::Refused:
        showStartText("qvlk-setup: " + line.refusal + "\n\n" + setupUsage(), true);
        return 2;
    }
    // Reached only by an action without a case above, which would end the program with status 2
    // and print nothing.
    return 2;
}

std::string portFailureLine(const std::string& device, const OpenResult& refused, bool chosen)
{
    std::string line = "qvlk-setup: " + device + ": " + describeOpenFailure(portOpenName(device), refused).message;
    // The hint is for the default port only; an operator who named the device already knows the
    // option.
    if (!chosen)
        line += std::string(" (this is the default port; start qvlk-setup --port DEVICE for another)");
    return line;
}

} // namespace qvlk
