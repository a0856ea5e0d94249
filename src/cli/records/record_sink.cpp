#include "cli/records/record_sink.h"

#include "cli/records/record_identity.h"
#include "cli/records/record_server.h"
#include "platform/append_file.h"
#include "platform/process_id.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace qvlk::cli {
namespace {

namespace fs = std::filesystem;

// How long the sender waits before it asks a server that did not answer again.
constexpr auto kRetry = std::chrono::seconds(2);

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
    AppendFile file;
    std::uint64_t sentUpTo = 0; // bytes of whole lines the server has
};

// The spool at path, locked; or why it cannot be had.
std::variant<SpoolFile, std::string> lockedSpool(const fs::path& path, bool create)
{
    SpoolFile spool{path, AppendFile(), 0};
    if (const auto failure = spool.file.openHeld(path.string(), create))
        return failure->why;
    return spool;
}

// The whole lines of the file from `from` on.
std::vector<std::string> linesFrom(const AppendFile& file, std::uint64_t from)
{
    const std::string text = file.readFrom(from);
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
            waiting_ += linesFrom(orphan.file, 0).size();
        thread_ = std::thread([this] { sendLoop(); });
    }
    ~SpoolingSink() override { stopThread(); }

    std::string add(const std::vector<std::string>& lines) override
    {
        std::string whole;
        for (const std::string& line : lines)
            whole += line + '\n';
        const std::lock_guard lock(mutex_);
        // A torn line would be sent as junk: the file goes back to what it held.
        if (const auto failure = own_.file.append(whole)) {
            std::string error = "cannot spool the record in " + own_.path.string() + ": " + failure->why;
            if (failure->notCutBack)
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
        for (const std::string& line : linesFrom(file.file, file.sentUpTo)) {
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
            std::error_code ec;
            fs::remove(orphans_.front().path, ec); // under its lock: nobody else sends it
            orphans_.pop_front();
        }
        if (!sendFile(own_))
            return false;
        const std::lock_guard lock(mutex_);
        // Emptied only when every line in it is on the server; a line added
        // since is sent on the next round.
        if (own_.file.size() == own_.sentUpTo && own_.file.cutTo(0))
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
        if (auto file = lockedSpool(path, false); auto* spool = std::get_if<SpoolFile>(&file))
            orphans.push_back(std::move(*spool));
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
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const fs::path own =
        dir / (fileSafe(hostStation()) + "-" + std::to_string(processId()) + "-" +
               std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) + ".jsonl");
    std::deque<SpoolFile> orphans = orphansIn(dir);
    // Locked under a name no other watch takes for an orphan's, then named.
    fs::path making = own;
    making.replace_extension(".new");
    auto made = lockedSpool(making, true);
    auto* file = std::get_if<SpoolFile>(&made);
    if (!file)
        return "cannot make the record spool " + own.string() + ": " + std::get<std::string>(made);
    if (fs::rename(making, own, ec); ec)
        return "cannot make the record spool " + own.string() + ": " + ec.message();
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
