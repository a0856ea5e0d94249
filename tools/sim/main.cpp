// qvlk-sim: serves a simulated QV-LK module on a pseudo-terminal so that
// qvlk-setup can be run and tried without the hardware.

#include "platform/conversions.h"
#include "serial/op_codes.h"
#include "sim/pty_server.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pthread.h>

namespace {

using qvlk::Frame;
using qvlk::sim::ModuleSim;
using qvlk::sim::Options;

constexpr int kUsageError = 2;

constexpr const char* kUsage =
    "usage: qvlk-sim [options]\n"
    "Serves a simulated QV-LK module on a pseudo-terminal and prints its path.\n"
    "\n"
    "  --silent           never answer\n"
    "  --delay MS         wait MS milliseconds (0..60000) before each answer\n"
    "  --reply-length N   send N bytes per answer (1..6; 7..4096 floods the line)\n"
    "  --zero-config      register 1 reads as 0\n"
    "  --answer-first K   answer only the first K queries (0..1000000)\n"
    "  --lose-reply N     leave the Nth query (1..1000000) unanswered, as a\n"
    "                     reply lost on the line\n"
    "  --reg N=HEX        start with register N (0..12) holding the word HEX\n"
    "  --format HEX       start with the communication format word HEX\n"
    "  --log              print received frames and changed words to stderr\n"
    "  --link PATH        make PATH a symbolic link to the pseudo-terminal\n"
    "  --unplug-after N   pull the adapter out once, right after the Nth frame\n"
    "                     (1..1000000), before answering it\n"
    "  -h, --help         show this text\n"
    "  --version          show the version\n"
    "\n"
    "Signals:\n"
    "  SIGUSR1            pull the adapter out: the pseudo-terminal closes, the\n"
    "                     tool's end of the line hangs up, the --link name goes\n"
    "  SIGUSR2            put the adapter back (pulling it out first if it is in):\n"
    "                     a new pseudo-terminal, whose path is printed; the --link\n"
    "                     name points at it. The module keeps its words.\n"
    "  SIGINT, SIGTERM, SIGHUP  end\n";

struct Settings {
    Options options;
    std::vector<std::pair<int, std::uint16_t>> words; // register, word to start with
    std::optional<std::uint16_t> format;
    bool log = false;
    std::string link;
};

void usageError(const std::string& message)
{
    std::fputs(("qvlk-sim: " + message + "\nTry 'qvlk-sim --help'.\n").c_str(), stderr);
}

// A word in hexadecimal, read by the tool's own rule for hexadecimal texts.
std::optional<std::uint16_t> parseWord(std::string_view text)
{
    const auto value = qvlk::tryTextToInt(std::string("$").append(text));
    if (!value || *value < 0 || *value > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

std::optional<int> parseNumber(std::string_view text, int low, int high)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// The option argv[i] names, as it is read: its name, and its value from
// "--name=value" or from the argument after it.
class OptionReader {
public:
    OptionReader(int argc, char** argv, int& i) : argc_(argc), argv_(argv), i_(i), argument_(argv[i]), name_(argv[i])
    {
        if (const auto eq = name_.find('='); name_.starts_with("--") && eq != std::string_view::npos) {
            inlineValue_ = name_.substr(eq + 1);
            name_ = name_.substr(0, eq);
        }
    }

    std::string_view name() const { return name_; }
    bool hasInlineValue() const { return inlineValue_.has_value(); }
    const std::string& argument() const { return argument_; }

    // The value, or nothing (said on stderr) when there is none.
    std::optional<std::string_view> value()
    {
        if (inlineValue_)
            return inlineValue_;
        if (i_ + 1 < argc_)
            return std::string_view(argv_[++i_]);
        usageError("option " + std::string(name_) + " needs a value");
        return std::nullopt;
    }

    // The value as a whole number from low to high, or nothing (said on stderr).
    std::optional<int> number(int low, int high)
    {
        const auto text = value();
        if (!text)
            return std::nullopt;
        const auto n = parseNumber(*text, low, high);
        if (!n)
            usageError("option " + std::string(name_) + " takes a whole number from " + qvlk::intToText(low) + " to " +
                       qvlk::intToText(high) + ", not '" + std::string(*text) + "'");
        return n;
    }

private:
    int argc_;
    char** argv_;
    int& i_;
    std::string argument_;
    std::string_view name_;
    std::optional<std::string_view> inlineValue_;
};

struct FlagOption {
    std::string_view name;
    void (*set)(Settings&);
};
struct NumberOption {
    std::string_view name;
    int low;
    int high;
    int Options::*setting;
};

// clang-format off
constexpr FlagOption kFlagOptions[] = {
    {"--silent",      [](Settings& s) { s.options.silent = true; }},
    {"--zero-config", [](Settings& s) { s.options.zeroConfig = true; }},
    {"--log",         [](Settings& s) { s.log = true; }},
};
constexpr NumberOption kNumberOptions[] = {
    {"--delay",        0, 60000,   &Options::answerDelayMs},
    {"--reply-length", 1, 4096,    &Options::replyLength},
    {"--answer-first", 0, 1000000, &Options::answerFirst},
    {"--lose-reply",   1, 1000000, &Options::loseReply},
    {"--unplug-after", 1, 1000000, &Options::unplugAfter},
};
// clang-format on

bool readRegister(OptionReader& option, Settings& settings)
{
    const auto text = option.value();
    if (!text)
        return false;
    const auto eq = text->find('=');
    const auto n = eq == std::string_view::npos ? std::nullopt : parseNumber(text->substr(0, eq), 0, 12);
    const auto word = eq == std::string_view::npos ? std::nullopt : parseWord(text->substr(eq + 1));
    if (!n || !word) {
        usageError("option --reg takes N=HEX with N from 0 to 12 and a hexadecimal word from 0 to FFFF, not '" +
                   std::string(*text) + "'");
        return false;
    }
    settings.words.emplace_back(*n, *word);
    return true;
}

bool readFormat(OptionReader& option, Settings& settings)
{
    const auto text = option.value();
    if (!text)
        return false;
    settings.format = parseWord(*text);
    if (!settings.format) {
        usageError("option --format takes a hexadecimal word from 0 to FFFF, not '" + std::string(*text) + "'");
        return false;
    }
    return true;
}

bool readLink(OptionReader& option, Settings& settings)
{
    const auto text = option.value();
    if (!text)
        return false;
    if (text->empty()) {
        usageError("option --link needs a path");
        return false;
    }
    settings.link = *text;
    return true;
}

// Reads a flag: true when the option is one, its setting then made.
bool readFlag(const OptionReader& option, Settings& settings)
{
    for (const auto& flag : kFlagOptions) {
        if (option.name() != flag.name)
            continue;
        flag.set(settings);
        return true;
    }
    return false;
}

// Reads one option: the exit status to end with, or nothing to go on.
std::optional<int> readOption(OptionReader& option, Settings& settings)
{
    const auto name = option.name();
    const bool help = name == "--help" || name == "-h";
    const bool flag = help || name == "--version" ||
                      std::any_of(std::begin(kFlagOptions), std::end(kFlagOptions),
                                  [&](const FlagOption& f) { return f.name == name; });
    if (flag && option.hasInlineValue()) {
        usageError("option " + std::string(name) + " takes no value");
        return kUsageError;
    }
    if (help || name == "--version") {
        std::fputs(help ? kUsage : "qvlk-sim " QVLK_VERSION "\n", stdout);
        return 0;
    }
    if (readFlag(option, settings))
        return std::nullopt;
    for (const auto& number : kNumberOptions) {
        if (name != number.name)
            continue;
        const auto n = option.number(number.low, number.high);
        if (!n)
            return kUsageError;
        settings.options.*number.setting = *n;
        return std::nullopt;
    }
    const bool read = name == "--reg"      ? readRegister(option, settings)
                      : name == "--format" ? readFormat(option, settings)
                      : name == "--link"   ? readLink(option, settings)
                                           : (usageError("unknown option '" + option.argument() + "'"), false);
    return read ? std::nullopt : std::optional<int>(kUsageError);
}

// Returns the exit status to end with, or nothing to go on serving.
std::optional<int> parseArguments(int argc, char** argv, Settings& settings)
{
    for (int i = 1; i < argc; ++i) {
        OptionReader option(argc, argv, i);
        if (const auto status = readOption(option, settings))
            return status;
    }
    return std::nullopt;
}

// Follows the frames with a module of its own, so that the words a frame changed
// are known exactly, frame by frame, without locking the served module. The
// server calls copies of its frame log, so the mirror is shared between them.
class FrameLogger {
public:
    explicit FrameLogger(const Settings& settings)
    {
        for (const auto& [n, word] : settings.words)
            mirror_->setReg(n, word);
        if (settings.format)
            mirror_->setComFormat(*settings.format);
    }

    void operator()(const Frame& frame) const
    {
        std::string line = "rx";
        for (const auto byte : frame)
            line += ' ' + qvlk::hexText(byte, 2);
        line += '\n';

        const ModuleSim before = *mirror_;
        mirror_->receive(frame);
        mirror_->clearFrames(); // only the words matter here; keeps the copy above small
        namespace op = qvlk::op;
        const std::uint8_t code = frame[0];
        if (code == op::RESTORE_DEFAULTS || code == op::WRITE_REG || code == op::WRITE_COM_FORMAT) {
            // A write is shown even when it stores the word already held.
            for (int n = 0; n < 13; ++n)
                if (mirror_->reg(n) != before.reg(n) || (code == op::WRITE_REG && frame[1] == n))
                    line += "reg " + qvlk::intToText(n) + " = " + qvlk::hexText(mirror_->reg(n), 4) + '\n';
            if (mirror_->comFormat() != before.comFormat() || code == op::WRITE_COM_FORMAT)
                line += "format = " + qvlk::hexText(mirror_->comFormat(), 4) + '\n';
        }
        std::fputs(line.c_str(), stderr);
    }

private:
    std::shared_ptr<ModuleSim> mirror_ = std::make_shared<ModuleSim>(Options{.silent = true});
};

void printPath(const std::string& path)
{
    std::fputs((path + '\n').c_str(), stdout);
    std::fflush(stdout);
}

int serve(const Settings& settings)
{
    // Blocked before the server thread exists, so that it inherits the mask and
    // the signals are taken only by sigwait below. SIGHUP: the terminal the
    // simulator was started from went away. SIGUSR1 and SIGUSR2 pull the
    // adapter out and put it back.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2})
        sigaddset(&signals, sig);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A reader of stdout or stderr that went away makes the writes fail, instead
    // of ending the program with its link left behind.
    std::signal(SIGPIPE, SIG_IGN);

    // Its destructor takes the link away on every way out, exceptions included.
    qvlk::sim::PtyServer server(settings.options);
    server.withModule([&](ModuleSim& module) {
        for (const auto& [n, word] : settings.words)
            module.setReg(n, word);
        if (settings.format)
            module.setComFormat(*settings.format);
    });
    if (settings.log)
        server.setFrameLog(FrameLogger{settings});
    server.setLink(settings.link);
    try {
        printPath(server.start());
    } catch (const std::exception& e) {
        std::fputs((std::string("qvlk-sim: ") + e.what() + '\n').c_str(), stderr);
        return 1;
    }

    while (true) {
        int sig = 0;
        if (sigwait(&signals, &sig) != 0)
            continue;
        if (sig == SIGUSR1) {
            server.stop();
        } else if (sig == SIGUSR2) {
            server.stop();
            try {
                printPath(server.start());
            } catch (const std::exception& e) {
                // Left pulled out; a later SIGUSR2 tries again.
                std::fputs((std::string("qvlk-sim: ") + e.what() + '\n').c_str(), stderr);
            }
        } else {
            return 0;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    if (const auto status = parseArguments(argc, argv, settings))
        return *status;
    // Caught here so that the stack, and with it the link, is unwound.
    try {
        return serve(settings);
    } catch (const std::exception& e) {
        std::fputs((std::string("qvlk-sim: ") + e.what() + '\n').c_str(), stderr);
    } catch (...) {
    }
    return 1;
}
