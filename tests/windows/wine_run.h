#pragma once
// Running a Windows program under Wine from the native driver tests, with
// its output in a file, or on a terminal of the test's own, which Wine makes
// the program's console. run_under_wine.sh sets the environment this needs.
// POSIX only.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qvlk::test {

inline std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// COM1 is mapped onto a symbolic link (QVLK_COM1_LINK); this points it at
// the line of a test. False when the link could not be made.
inline bool pointCom1At(const std::string& path)
{
    const std::string link = env("QVLK_COM1_LINK");
    const std::string fresh = link + ".new";
    ::unlink(fresh.c_str());
    return ::symlink(path.c_str(), fresh.c_str()) == 0 && ::rename(fresh.c_str(), link.c_str()) == 0;
}

struct WineRun {
    int status = -1; // exit status, -1 when killed or not started
    std::string output;
};

// The Wine command (QVLK_WINE, words split by blanks) and the arguments.
inline std::vector<std::string> wineCommand(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words;
    std::istringstream wine(env("QVLK_WINE"));
    for (std::string word; wine >> word;)
        words.push_back(word);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

inline std::vector<char*> pointers(std::vector<std::string>& words)
{
    std::vector<char*> out;
    out.reserve(words.size() + 1);
    for (auto& word : words)
        out.push_back(word.data());
    out.push_back(nullptr);
    return out;
}

// Waits for the process, killing it once the end has passed.
inline int waitUntil(pid_t pid, std::chrono::steady_clock::time_point end, std::string& output)
{
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            output += "(killed after a minute)\n";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts argv[0] (looked up in PATH) with standard output and standard error on
// the given descriptors and no input, and waits a minute at most: its exit
// status, or -1 when it did not start or was killed (the note says which).
inline int spawnAndWait(std::vector<char*>& argv, int out, int err, std::string& note)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    return waitUntil(pid, std::chrono::steady_clock::now() + std::chrono::seconds(60), note);
}

// Runs a Windows program under Wine, its output in a file, killing it after a minute.
inline WineRun runUnderWine(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = wineCommand(arguments);
    std::vector<char*> argv = pointers(words);

    char outputPath[] = "/tmp/qvlk-wine-output-XXXXXX";
    const int out = ::mkstemp(outputPath);
    WineRun run;
    if (out < 0)
        return run;
    ::setenv("QVLK_WINE_DRIVER", "1", 1);
    std::string note;
    run.status = spawnAndWait(argv, out, out, note);
    ::close(out);
    std::ifstream file(outputPath);
    run.output = note + std::string(std::istreambuf_iterator<char>(file), {});
    ::unlink(outputPath);
    return run;
}

struct CapturedRun {
    int status = -1; // exit status, -1 when killed or not started
    std::string out;
    std::string err;
};

inline std::string fileText(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Runs a program (words[0], looked up in PATH) with standard output and
// standard error each in a file of its own, killing it after a minute.
inline CapturedRun runCaptured(std::vector<std::string> words)
{
    std::vector<char*> argv = pointers(words);
    char outPath[] = "/tmp/qvlk-run-out-XXXXXX";
    char errPath[] = "/tmp/qvlk-run-err-XXXXXX";
    const int out = ::mkstemp(outPath);
    const int err = ::mkstemp(errPath);
    CapturedRun run;
    if (out >= 0 && err >= 0) {
        std::string note;
        run.status = spawnAndWait(argv, out, err, note);
        run.out = fileText(outPath);
        run.err = note + fileText(errPath);
    }
    for (const int fd : {out, err})
        if (fd >= 0)
            ::close(fd);
    ::unlink(outPath);
    ::unlink(errPath);
    return run;
}

// The same under Wine.
inline CapturedRun runCapturedUnderWine(const std::vector<std::string>& arguments)
{
    ::setenv("QVLK_WINE_DRIVER", "1", 1);
    return runCaptured(wineCommand(arguments));
}

// What a program on a terminal has shown so far, as a person would read it:
// Wine's console draws with escape sequences, and moves the cursor where a
// space was written; these become spaces, the rest of them go.
inline std::string shownText(const std::string& raw)
{
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r')
            continue;
        if (raw[i] != '\x1b') {
            out += raw[i];
            continue;
        }
        if (i + 1 < raw.size() && raw[i + 1] == ']') { // a title, up to BEL
            const std::size_t bell = raw.find('\a', i);
            i = bell == std::string::npos ? raw.size() : bell;
            continue;
        }
        std::size_t end = i + 2;
        while (end < raw.size() && !(raw[end] >= '@' && raw[end] <= '~'))
            ++end;
        if (end < raw.size() && raw[end] == 'C' && i + 1 < raw.size() && raw[i + 1] == '[') {
            const std::string count = raw.substr(i + 2, end - i - 2);
            out.append(count.empty() ? 1 : static_cast<std::size_t>(std::atoi(count.c_str())), ' ');
        }
        i = end;
    }
    return out;
}

// The test's end of a program's terminal.
class Terminal {
public:
    explicit Terminal(int master) : master_(master) {}

    // Waits until the program has shown the text; false after the time-out.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (shown().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end || pump(50) < 0)
                return false;
        }
        return true;
    }
    // As typed on the keyboard: Ctrl-C is "\x03".
    void type(const std::string& keys) { [[maybe_unused]] auto n = ::write(master_, keys.data(), keys.size()); }

    // Reads what comes within the time: how many bytes, -1 once the
    // terminal is closed (nothing has it open any more).
    int pump(int milliseconds)
    {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, milliseconds) <= 0)
            return 0;
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            return -1;
        raw_.append(buffer, static_cast<std::size_t>(n));
        return static_cast<int>(n);
    }

    std::string shown() const { return shownText(raw_); }
    const std::string& raw() const { return raw_; }

private:
    int master_;
    std::string raw_;
};

struct TerminalRun {
    int status = -1;   // exit status, -1 when killed or not started
    std::string shown; // see shownText
    std::string raw;
    std::chrono::steady_clock::duration afterTalk{}; // from the end of talk to the program's end
};

// Runs a Windows program under Wine on a terminal of its own; talk types
// into it and waits for what it shows. Killed after a minute. The locale is
// UTF-8, as Wine takes the words of the command line in it.
inline TerminalRun runOnTerminal(const std::vector<std::string>& arguments, const std::function<void(Terminal&)>& talk)
{
    std::vector<std::string> words = wineCommand(arguments);
    std::vector<char*> argv = pointers(words);
    std::vector<std::string> variables{"QVLK_WINE_DRIVER=1", "LC_ALL=C.UTF-8"};
    for (char** e = environ; *e; ++e) {
        const std::string variable = *e;
        if (!variable.starts_with("LC_ALL=") && !variable.starts_with("QVLK_WINE_DRIVER="))
            variables.push_back(variable);
    }
    std::vector<char*> envp = pointers(variables);

    TerminalRun run;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0)
        return run;
    if (pid == 0) {
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    Terminal terminal(master);
    if (talk)
        talk(terminal);
    const auto talked = std::chrono::steady_clock::now();
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        terminal.pump(20);
    }
    run.afterTalk = std::chrono::steady_clock::now() - talked;
    while (terminal.pump(50) > 0) {
    }
    ::close(master);
    run.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.shown = terminal.shown();
    run.raw = terminal.raw();
    return run;
}

} // namespace qvlk::test
