// The watch log as several watches share it: each line lands whole or not at
// all, a full disk included, and every writer waits for the one appending.

#include "cli/watch/watch_log.h"
#include "temp_files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

namespace qvlk::cli::test {
namespace {

using std::chrono::milliseconds;

const std::string kEarlier = "{\"earlier\":true}\n";

// A file system of 16 KiB of its own, mounted for the test and gone after it.
class TinyDisk {
public:
    explicit TinyDisk(const std::string& where) : path_(where)
    {
        std::filesystem::create_directory(path_);
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=16k") == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    ~TinyDisk()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Takes all the room left but what a file holds in its last block already.
    void fill() const
    {
        const int fd = ::open(file("filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, "f", 1) > 0) {
        }
        ::close(fd);
    }

private:
    std::string path_;
    bool mounted_ = false;
    std::string error_;
};

TEST(WatchLogOnAFullDisk, LineThatDoesNotFitLeavesTheFileAsItWas)
{
    TempDir dir;
    TinyDisk disk(dir.file("disk"));
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root: " << disk.error();
    const std::string path = disk.file("line.log");
    writeText(path, kEarlier);
    AppendLog log;
    ASSERT_EQ(log.open(path), "");
    disk.fill();

    // Longer than the room left in the log's block: part of it would fit.
    const std::string error = log.append(std::string(6000, 'x'));
    EXPECT_NE(error.find("cannot write the log " + path), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
    const std::string left = fileText(path);
    EXPECT_TRUE(left == kEarlier) << "a torn line was left: " << left.size() - kEarlier.size() << " bytes";

    // What fits still goes in whole.
    const std::string small = "{\"small\":1}";
    EXPECT_EQ(log.append(small), "");
    EXPECT_EQ(fileText(path), kEarlier + small + "\n");
}

TEST(WatchLogLock, AppendWaitsForTheWriterHoldingTheLog)
{
    TempDir dir;
    const std::string path = dir.file("line.log");
    writeText(path, kEarlier);
    AppendLog log;
    ASSERT_EQ(log.open(path), "");
    // Another watch, in the middle of its own append.
    const int other = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    auto appended = std::async(std::launch::async, [&] { return log.append("{\"mine\":1}"); });
    EXPECT_EQ(appended.wait_for(milliseconds(300)), std::future_status::timeout) << "it did not wait for the lock";
    EXPECT_EQ(fileText(path), kEarlier);

    const std::string theirs = "{\"theirs\":1}\n";
    ASSERT_EQ(::write(other, theirs.data(), theirs.size()), static_cast<ssize_t>(theirs.size()));
    ASSERT_EQ(::flock(other, LOCK_UN), 0);
    ASSERT_EQ(appended.wait_for(milliseconds(5000)), std::future_status::ready);
    EXPECT_EQ(appended.get(), "");
    EXPECT_EQ(fileText(path), kEarlier + theirs + "{\"mine\":1}\n");
    ::close(other);
}

// How the file takes the line, call by call: bytes it takes (up to what is
// asked), or -1 with an errno.
struct Taking {
    long bytes;
    int error = 0;
};

struct WriteCase {
    const char* name;
    std::vector<Taking> calls; // then whatever is asked
    bool whole;
    const char* says; // when not whole
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WatchLogWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WatchLogWrite, LineGoesInWholeOrNotAtAll)
{
    const WriteCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("line.log");
    writeText(path, kEarlier);
    std::size_t call = 0;
    AppendLog log(AppendFile([&](int fd, const char* data, std::size_t size) -> long {
        if (call >= c.calls.size())
            return static_cast<long>(::write(fd, data, size));
        const Taking t = c.calls[call++];
        if (t.bytes < 0) {
            errno = t.error;
            return -1;
        }
        return static_cast<long>(::write(fd, data, std::min(size, static_cast<std::size_t>(t.bytes))));
    }));
    ASSERT_EQ(log.open(path), "");
    const std::string line = "{\"port\":\"/dev/ttyUSB0\",\"result\":\"configured\"}";
    const std::string error = log.append(line);
    if (c.whole) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(fileText(path), kEarlier + line + "\n");
    } else {
        EXPECT_EQ(error, "cannot write the log " + path + ": " + c.says);
        EXPECT_EQ(fileText(path), kEarlier);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WatchLogWrite,
    ::testing::Values(WriteCase{"full_after_part", {{20}, {-1, ENOSPC}}, false, "No space left on device"},
                      WriteCase{"full_at_once", {{-1, ENOSPC}}, false, "No space left on device"},
                      WriteCase{"io_error_after_part", {{1}, {-1, EIO}}, false, "Input/output error"},
                      WriteCase{"takes_nothing", {{7}, {0}}, false, "a short write"},
                      WriteCase{"interrupted_then_whole", {{-1, EINTR}, {5}, {-1, EINTR}}, true, ""},
                      WriteCase{"a_little_at_a_time", {{1}, {2}, {3}, {5}, {8}}, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Records that came together go in together, synced once: all of them, in
// their order, or none when the disk fills part way through the second.
TEST(WatchLogBatch, LinesThatCameTogetherGoInWholeOrNoneOfThem)
{
    TempDir dir;
    const std::vector<std::string> lines = {R"({"port":"a"})", R"({"port":"b"})", R"({"port":"c"})"};
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full part way" : "room for all");
        const std::string path = dir.file(full ? "full.log" : "room.log");
        writeText(path, kEarlier);
        int calls = 0;
        AppendLog log(AppendFile([&](int fd, const char* data, std::size_t size) -> long {
            // Full: the first call takes 20 bytes (into the second line), the next finds no room.
            if (full && calls++ > 0) {
                errno = ENOSPC;
                return -1;
            }
            return static_cast<long>(::write(fd, data, full ? std::min<std::size_t>(size, 20) : size));
        }));
        ASSERT_EQ(log.open(path), "");
        const std::string error = log.append(lines);
        EXPECT_EQ(error.empty(), !full) << error;
        EXPECT_EQ(fileText(path), full ? kEarlier : kEarlier + lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n");
    }
}

} // namespace
} // namespace qvlk::cli::test
