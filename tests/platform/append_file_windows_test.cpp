// A file appended to whole on Windows: shared by several writers (the watch
// log) while others read it, or held by one at a time (a record spool), read
// back and emptied.

#include "platform/append_file.h"

#include "support/scratch_folder_windows.h"

#include <gtest/gtest.h>

#include <string>

namespace qvlk {
namespace {

using test::ScratchFolder;

class AppendFileOnWindows : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.created()); }
    ScratchFolder folder_;
};

// Two writers on one log, each at the end the other left; a reader sees the
// lines meanwhile, since no lock lies on them.
TEST_F(AppendFileOnWindows, SharedFileTakesEachWritersLinesAtItsEnd)
{
    ASSERT_TRUE(folder_.put(L"line.log", "{\"earlier\":true}\n"));
    const std::string path = folder_.utf8Path(L"line.log");
    AppendFile first, second;
    ASSERT_EQ(first.openShared(path), std::nullopt);
    ASSERT_EQ(second.openShared(path), std::nullopt);
    ASSERT_EQ(first.append("{\"w\":1}\n"), std::nullopt);
    ASSERT_EQ(second.append("{\"w\":2}\n{\"w\":3}\n"), std::nullopt);
    EXPECT_EQ(folder_.contents(L"line.log"), "{\"earlier\":true}\n{\"w\":1}\n{\"w\":2}\n{\"w\":3}\n");
    ASSERT_EQ(first.append("{\"w\":4}\n"), std::nullopt);
    EXPECT_EQ(folder_.contents(L"line.log"), "{\"earlier\":true}\n{\"w\":1}\n{\"w\":2}\n{\"w\":3}\n{\"w\":4}\n");
}

TEST_F(AppendFileOnWindows, HeldFileHasOneHolderAtATime)
{
    const std::string path = folder_.utf8Path(L"spool.jsonl");
    std::optional<AppendFile> first(std::in_place);
    ASSERT_EQ(first->openHeld(path, true), std::nullopt);

    AppendFile again;
    const auto exists = again.openHeld(path, true);
    ASSERT_TRUE(exists);
    EXPECT_EQ(exists->step, AppendOpenFailure::Step::Open);

    AppendFile finder;
    const auto owned = finder.openHeld(path, false);
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->step, AppendOpenFailure::Step::Lock);
    EXPECT_FALSE(finder.isOpen());

    first.reset();
    EXPECT_EQ(finder.openHeld(path, false), std::nullopt);
    EXPECT_TRUE(finder.isOpen());
}

TEST_F(AppendFileOnWindows, HeldFileReadsBackFromAnOffsetAndStartsAgainWhenCut)
{
    const std::string path = folder_.utf8Path(L"spool.jsonl");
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
    EXPECT_EQ(folder_.contents(L"spool.jsonl"), "{\"c\":3}\n");
}

} // namespace
} // namespace qvlk
