#include "cli/records/record_sink.h"

#include "cli/records/record_server.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvlk::cli {
namespace {

namespace fs = std::filesystem;

// How long the sender waits before it asks a server that did not answer again.
constexpr auto kRetry = std::chrono::seconds(2);

std::string systemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// One folder per server, so that a spool is only ever sent where it was meant to go.
std::string serverKey(const std::string& url)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : withoutPassword(url))
        hash = (hash ^ c) * 1099511628211ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::optional<fs::path> defaultSpoolDir()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
        return fs::path(state) / "qvlk" / "spool";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "state" / "qvlk" / "spool";
    return std::nullopt;
}

// A spool file held with an exclusive lock for as long as it is open: a file
// that can be locked has no living owner, and its records are the finder's.
struct SpoolFile {
    fs::path path;
    int fd = -1;
    std::uint64_t sentUpTo = 0; // bytes of whole lines the server has
    SpoolFile(fs::path p, int f) : path(std::move(p)), fd(f) {}
    SpoolFile(SpoolFile&& o) noexcept : path(std::move(o.path)), fd(std::exchange(o.fd, -1)), sentUpTo(o.sentUpTo) {}
    SpoolFile& operator=(SpoolFile&&) = delete;
    ~SpoolFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::optional<SpoolFile> lockedSpool(const fs::path& path, bool create)
{
    const int fd =
        ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT | O_EXCL : 0), 0600);
    if (fd < 0)
        return std::nullopt;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return SpoolFile(path, fd);
}

// The whole lines of the file from `from` on.
std::vector<std::string> linesFrom(int fd, std::uint64_t from)
{
    std::string text;
    char chunk[65536];
    for (off_t at = static_cast<off_t>(from);;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n <= 0)
            break;
        text.append(chunk, static_cast<std::size_t>(n));
        at += n;
    }
    std::vector<std::string> lines;
    for (std::size_t begin = 0, nl; (nl = text.find('\n', begin)) != std::string::npos; begin = nl + 1)
        lines.push_back(text.substr(begin, nl - begin));
    return lines;
}

class SpoolingSink : public RecordSink {
public:
    SpoolingSink(std::string url, SpoolFile own, std::deque<SpoolFile> orphans)
        : server_(std::move(url)), own_(std::move(own)), orphans_(std::move(orphans))
    {
        for (SpoolFile& orphan : orphans_)
            waiting_ += linesFrom(orphan.fd, 0).size();
        thread_ = std::thread([this] { sendLoop(); });
    }
    ~SpoolingSink() override { stopThread(); }

    std::string add(const std::vector<std::string>& lines) override
    {
        std::string whole;
        for (const std::string& line : lines)
            whole += line + '\n';
        const std::lock_guard lock(mutex_);
        struct stat before {};
        if (::fstat(own_.fd, &before) != 0)
            return systemError("cannot spool the record in", own_.path);
        const ssize_t n = ::write(own_.fd, whole.data(), whole.size());
        if (n != static_cast<ssize_t>(whole.size()) || ::fdatasync(own_.fd) != 0) {
            std::string error = systemError("cannot spool the record in", own_.path);
            // A torn line would be sent as junk: the file goes back to what it held.
            if (::ftruncate(own_.fd, before.st_size) != 0)
                return error + ", and the file keeps a torn line";
            return error;
        }
        waiting_ += lines.size();
        wake_.notify_all();
        return {};
    }

    SinkState finish(std::chrono::milliseconds patience) override
    {
        {
            std::unique_lock lock(mutex_);
            drained_.wait_for(lock, patience, [this] { return waiting_ == 0; });
        }
        stopThread();
        const std::lock_guard lock(mutex_);
        return {sent_, waiting_, own_.path.string(), lastError_};
    }

private:
    void stopThread()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            wake_.notify_all();
        }
        if (thread_.joinable())
            thread_.join();
    }

    // Sends the lines past what the server has; false when it did not take one.
    bool sendFile(SpoolFile& file)
    {
        for (const std::string& line : linesFrom(file.fd, file.sentUpTo)) {
            nlohmann::ordered_json record;
            try {
                record = nlohmann::ordered_json::parse(line);
            } catch (const nlohmann::json::exception&) {
                record = nullptr; // not a record: nothing to send, nothing to wait for
            }
            if (!record.is_null())
                if (std::string error = server_.insert(record); !error.empty()) {
                    const std::lock_guard lock(mutex_);
                    lastError_ = std::move(error);
                    return false;
                }
            file.sentUpTo += line.size() + 1;
            const std::lock_guard lock(mutex_);
            ++sent_;
            --waiting_;
        }
        return true;
    }

    bool sendAll()
    {
        while (!orphans_.empty()) {
            if (!sendFile(orphans_.front()))
                return false;
            ::unlink(orphans_.front().path.c_str()); // under its lock: nobody else sends it
            orphans_.pop_front();
        }
        if (!sendFile(own_))
            return false;
        const std::lock_guard lock(mutex_);
        struct stat now {};
        // Emptied only when every line in it is on the server; a line added
        // since is sent on the next round.
        if (::fstat(own_.fd, &now) == 0 && static_cast<std::uint64_t>(now.st_size) == own_.sentUpTo &&
            ::ftruncate(own_.fd, 0) == 0)
            own_.sentUpTo = 0;
        return true;
    }

    void sendLoop()
    {
        while (true) {
            const bool done = sendAll();
            std::unique_lock lock(mutex_);
            if (waiting_ == 0)
                drained_.notify_all();
            if (stopping_)
                return;
            const auto more = [this] { return stopping_ || waiting_ > 0; };
            if (done)
                wake_.wait(lock, more);
            else
                wake_.wait_for(lock, kRetry, [this] { return stopping_; });
        }
    }

    RecordServer server_;
    SpoolFile own_;
    std::deque<SpoolFile> orphans_;
    std::mutex mutex_;
    std::condition_variable wake_, drained_;
    std::size_t sent_ = 0, waiting_ = 0;
    std::string lastError_;
    bool stopping_ = false;
    std::thread thread_;
};

std::string fileSafe(std::string text)
{
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
            c = '_';
    return text;
}

// Spools left by watches that have ended, oldest first.
std::deque<SpoolFile> orphansIn(const fs::path& dir)
{
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().extension() == ".jsonl" && entry.is_regular_file(ec))
            found.emplace_back(entry.last_write_time(ec), entry.path());
    std::sort(found.begin(), found.end());
    std::deque<SpoolFile> orphans;
    for (const auto& [_, path] : found)
        if (auto file = lockedSpool(path, false))
            orphans.push_back(std::move(*file));
    return orphans;
}

} // namespace

std::variant<std::unique_ptr<RecordSink>, std::string> openRecordSink(const RecordSinkSettings& settings,
                                                                      std::string& warning)
{
    RecordServer probe(settings.url);
    if (std::string error = probe.connect(); !error.empty()) {
        if (probe.refused())
            return error;
        warning = error + "; records wait in the spool and are sent when it answers";
    }
    const std::optional<fs::path> base = settings.spoolDir.empty() ? defaultSpoolDir() : fs::path(settings.spoolDir);
    if (!base)
        return std::string("no folder for the record spool: HOME is not set; give --spool DIR");
    const fs::path dir = *base / serverKey(settings.url);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        return "cannot make the record spool folder " + dir.string() + ": " + ec.message();
    char host[256] = "station";
    ::gethostname(host, sizeof host - 1);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const fs::path own =
        dir / (fileSafe(host) + "-" + std::to_string(::getpid()) + "-" +
               std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) + ".jsonl");
    std::deque<SpoolFile> orphans = orphansIn(dir);
    // Locked under a name no other watch takes for an orphan's, then named.
    fs::path making = own;
    making.replace_extension(".new");
    auto file = lockedSpool(making, true);
    if (!file || ::rename(making.c_str(), own.c_str()) != 0)
        return systemError("cannot make the record spool", own.string());
    file->path = own;
    return std::unique_ptr<RecordSink>(
        std::make_unique<SpoolingSink>(settings.url, std::move(*file), std::move(orphans)));
}

} // namespace qvlk::cli

namespace qvlk::cli {

std::variant<std::vector<nlohmann::ordered_json>, std::string> serverRecords(const std::string& url,
                                                                             const RecordFilter& filter)
{
    RecordServer server(url);
    return server.select(filter);
}

} // namespace qvlk::cli
