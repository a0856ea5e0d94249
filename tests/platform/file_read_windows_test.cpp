/*
 * Reads files, a folder, a device and a redirected standard input on a real Windows system, and
 * compares what comes back with what was put there. A read gives either the bytes or a failure,
 * and two helpers turn that result into one string, so that a single comparison covers both
 * outcomes and a mismatch prints the reason. The file tests work in a scratch folder made anew for
 * each test, while the standard input test swaps a handle of the whole process and must put it
 * back.
 */
#include "platform/file_read.h"

#include "support/scratch_folder_windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace qvlk {
namespace {

using test::ScratchFolder;

// It is 32 bytes long, so even three copies, 96 bytes, stay well below the limit of 1024 used with
// it.
const std::string kText = "{\n  \"words\": [\"80F3\", \"0620\"]\n}\n";
// Windows has no FIFO to wait for: the wait is never taken.
constexpr std::chrono::milliseconds kWait{10000};

// The two reasons without words of their own get a fixed text in parentheses, which sets them
// apart from the text a refusal carries.
std::string reasonText(const FileReadFailure& failure)
{
    switch (failure.reason) {
    case FileReadFailure::Reason::TooLarge: return "(too large)";
    case FileReadFailure::Reason::NothingCame: return "(nothing came)";
    case FileReadFailure::Reason::Refused: break;
    }
    return failure.why;
}

// A failure becomes text instead of an exception from std::get, so the comparison in the test
// shows why the read failed.
std::string textOf(const std::variant<std::string, FileReadFailure>& read)
{
    if (const auto* failure = std::get_if<FileReadFailure>(&read))
        return "(failed: " + reasonText(*failure) + ")";
    return std::get<std::string>(read);
}

// Why it was refused, in the system's words, or the reason that has none.
std::string failureOf(const std::variant<std::string, FileReadFailure>& read)
{
    if (const auto* failure = std::get_if<FileReadFailure>(&read))
        return reasonText(*failure);
    // A read that should have failed is told by its size, as "(read 70000 bytes)", to keep large
    // contents out of the test's output.
    return "(read " + std::to_string(std::get<std::string>(read).size()) + " bytes)";
}

class FileRead : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test's body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE(folder_.created()); }
    ScratchFolder folder_;
};

TEST_F(FileRead, TakesARegularFileUnderItsUtf8Name)
{
    // The file is made under its wide name and read under the UTF-8 one, so both must lead to the
    // same characters.
    ASSERT_TRUE(folder_.put(L"\u8bbe\u7f6e.json", kText));
    EXPECT_EQ(textOf(readFileWhole(folder_.utf8Path(L"\u8bbe\u7f6e.json"), 1024, kWait)), kText);
}

// Exactly the limit is read; one byte more is refused, whatever was read of it.
TEST_F(FileRead, RefusesAFileLargerThanTheLimit)
{
    ASSERT_TRUE(folder_.put(L"exact", std::string(70000, 'x')));
    ASSERT_TRUE(folder_.put(L"over", std::string(70001, 'x')));
    EXPECT_EQ(textOf(readFileWhole(folder_.utf8Path(L"exact"), 70000, kWait)).size(), 70000u);
    EXPECT_EQ(failureOf(readFileWhole(folder_.utf8Path(L"over"), 70000, kWait)), "(too large)");
    ASSERT_TRUE(folder_.put(L"mib", std::string(1024 * 1024 + 1, 'x')));
    EXPECT_EQ(failureOf(readFileWhole(folder_.utf8Path(L"mib"), std::size_t{1024} * 1024, kWait)), "(too large)");
}

TEST_F(FileRead, RefusesWhatIsNotAFileOrAPipe)
{
    CreateDirectoryW(folder_.path(L"folder").c_str(), nullptr);
    EXPECT_EQ(failureOf(readFileWhole(folder_.utf8Path(L"folder"), 1024, kWait)), "not a regular file or a pipe");
    EXPECT_EQ(failureOf(readFileWhole("NUL", 1024, kWait)), "not a regular file or a pipe");
}

TEST_F(FileRead, SaysWhyAMissingFileCannotBeRead)
{
    const std::string missing = folder_.utf8Path(L"missing.json");
    const auto read = readFileWhole(missing, 1024, kWait);
    // The checks below take the failure out with std::get, which would throw if the file had been
    // read.
    ASSERT_TRUE(std::holds_alternative<FileReadFailure>(read));
    EXPECT_EQ(std::get<FileReadFailure>(read).reason, FileReadFailure::Reason::Refused);
    EXPECT_NE(std::get<FileReadFailure>(read).why, "");
    EXPECT_EQ(failureOf(readFileWhole(folder_.utf8Path(L"") + "\xff", 1024, kWait)), "the name is not valid UTF-8");
}

// Standard input, here a pipe whose writer closes at the end.
TEST_F(FileRead, StandardInputIsReadToItsEnd)
{
    HANDLE reading = nullptr, writing = nullptr;
    ASSERT_TRUE(CreatePipe(&reading, &writing, nullptr, 0));
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // The standard handle belongs to the whole process, so the earlier one is kept above and set
    // again once the read is over.
    SetStdHandle(STD_INPUT_HANDLE, reading);
    std::thread writer([&] {
        DWORD written = 0;
        for (int i = 0; i < 3; ++i)
            WriteFile(writing, kText.data(), static_cast<DWORD>(kText.size()), &written, nullptr);
        // Closing the writing end is what gives the reader its end of input. While it stays open,
        // a read to the end would go on waiting.
        CloseHandle(writing);
    });
    const auto read = readStandardInput(1024);
    writer.join();
    SetStdHandle(STD_INPUT_HANDLE, input);
    CloseHandle(reading);
    EXPECT_EQ(textOf(read), kText + kText + kText);
}

} // namespace
} // namespace qvlk
