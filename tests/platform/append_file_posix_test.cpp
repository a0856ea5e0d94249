// A file appended to whole: held by one process at a time (a record spool),
// read back and emptied, and cut back after a write that stopped part way in
// either way of sharing it.

#include "platform/append_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace qvlk::test {
namespace {

namespace fs = std::filesystem;

std::string textOf(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AppendFileHeld, HasOneHolderAtATime)
{
    TempDir dir;
    const std::string path = dir.file("spool.jsonl");
    std::optional<AppendFile> first(std::in_place);
    ASSERT_EQ(first->openHeld(path, true), std::nullopt);

    // Made anew only under a name no file has.
    AppendFile again;
    const auto exists = again.openHeld(path, true);
    ASSERT_TRUE(exists);
    EXPECT_EQ(exists->step, AppendOpenFailure::Step::Open);
    EXPECT_EQ(exists->why, std::strerror(EEXIST));

    // Found while its owner lives: not the finder's.
    AppendFile finder;
    const auto owned = finder.openHeld(path, false);
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->step, AppendOpenFailure::Step::Lock);
    EXPECT_FALSE(finder.isOpen());

    first.reset();
    EXPECT_EQ(finder.openHeld(path, false), std::nullopt);
    EXPECT_TRUE(finder.isOpen());
}

TEST(AppendFileHeld, DoesNotFollowASymbolicLink)
{
    TempDir dir;
    const std::string target = dir.file("elsewhere");
    std::ofstream(target) << "theirs\n";
    const std::string link = dir.file("spool.jsonl");
    fs::create_symlink(target, link);
    AppendFile file;
    const auto failure = file.openHeld(link, false);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, AppendOpenFailure::Step::Open);
    EXPECT_EQ(textOf(target), "theirs\n");
}

// What the sender of a spool does: reads on from what the server has, and
// empties the file once all of it is sent; what comes after goes in at the
// new end.
TEST(AppendFileHeld, ReadsBackFromAnOffsetAndStartsAgainWhenCut)
{
    TempDir dir;
    const std::string path = dir.file("spool.jsonl");
    AppendFile file;
    ASSERT_EQ(file.openHeld(path, true), std::nullopt);
    ASSERT_EQ(file.append("{\"a\":1}\n"), std::nullopt);
    ASSERT_EQ(file.append("{\"b\":2}\n"), std::nullopt);
    EXPECT_EQ(file.readFrom(0), "{\"a\":1}\n{\"b\":2}\n");
    EXPECT_EQ(file.readFrom(8), "{\"b\":2}\n");
    EXPECT_EQ(file.readFrom(16), "");
    EXPECT_EQ(file.size(), 16u);

    ASSERT_TRUE(file.cutTo(0));
    EXPECT_EQ(file.size(), 0u);
    ASSERT_EQ(file.append("{\"c\":3}\n"), std::nullopt);
    EXPECT_EQ(textOf(path), "{\"c\":3}\n");
}

struct CutCase {
    const char* name;
    bool held;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class AppendFileCutBack : public ::testing::TestWithParam<CutCase> {};

// The disk fills after 20 bytes of the second and third lines: the file keeps
// what it held before, and takes the next append whole.
TEST_P(AppendFileCutBack, WriteThatStopsPartWayLeavesTheFileAsItWas)
{
    TempDir dir;
    const std::string path = dir.file("lines");
    const std::string earlier = "{\"earlier\":true}\n";
    std::ofstream(path) << earlier;
    int calls = 0;
    bool full = true;
    AppendFile file([&](int fd, const char* data, std::size_t size) -> long {
        if (full && calls++ > 0) {
            errno = ENOSPC;
            return -1;
        }
        return static_cast<long>(::write(fd, data, full ? std::min<std::size_t>(size, 20) : size));
    });
    ASSERT_EQ(GetParam().held ? file.openHeld(path, false) : file.openShared(path), std::nullopt);

    const auto failure = file.append("{\"port\":\"a\"}\n{\"port\":\"b\"}\n");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, AppendFailure::Step::Write);
    EXPECT_EQ(failure->why, std::strerror(ENOSPC));
    EXPECT_EQ(failure->notCutBack, std::nullopt);
    EXPECT_EQ(textOf(path), earlier);

    full = false;
    EXPECT_EQ(file.append("{\"port\":\"c\"}\n"), std::nullopt);
    EXPECT_EQ(textOf(path), earlier + "{\"port\":\"c\"}\n");
}

INSTANTIATE_TEST_SUITE_P(Sharing, AppendFileCutBack, ::testing::Values(CutCase{"shared", false}, CutCase{"held", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qvlk::test
