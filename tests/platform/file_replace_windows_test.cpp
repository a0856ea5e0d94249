#include "platform/file_replace.h"

#include "support/scratch_folder_windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>

namespace qvlk {
namespace {

using test::ScratchFolder;
using Names = std::set<std::wstring>;

const std::string kText = "{\n  \"words\": [\"80F3\", \"0620\"]\n}\n";
// A named pipe with no program serving it fails at once: the wait is never taken.
constexpr std::chrono::milliseconds kWait{10000};

// Empty when written, else why not in the system's words: every failure on
// Windows is a refusal.
std::string whyNotWritten(const std::string& path, const std::string& text)
{
    const std::optional<FileWriteFailure> failure = writeFileWhole(path, text, kWait);
    if (!failure)
        return "";
    if (failure->reason != FileWriteFailure::Reason::Refused)
        return "(not a refusal: " + std::to_string(static_cast<int>(failure->reason)) + ")";
    return failure->why.empty() ? "(a refusal that says nothing)" : failure->why;
}

class FileReplace : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.created()); }
    ScratchFolder folder_;
};

TEST_F(FileReplace, ReplacesAnEarlierFileWholeAndLeavesNothingElse)
{
    ASSERT_TRUE(folder_.put(L"profile.json", std::string(5000, 'o')));
    EXPECT_EQ(whyNotWritten(folder_.utf8Path(L"profile.json"), kText), "");
    EXPECT_EQ(folder_.contents(L"profile.json"), kText);
    EXPECT_EQ(folder_.names(), Names{L"profile.json"});
}

class NewFile : public FileReplace, public ::testing::WithParamInterface<const wchar_t*> {};

// The name comes in UTF-8 and must reach the system as the same characters.
TEST_P(NewFile, IsMadeUnderItsName)
{
    EXPECT_EQ(whyNotWritten(folder_.utf8Path(GetParam()), kText), "");
    EXPECT_EQ(folder_.contents(GetParam()), kText);
    EXPECT_EQ(folder_.names(), Names{GetParam()});
}

INSTANTIATE_TEST_SUITE_P(Names, NewFile,
                         ::testing::Values(L"backup.json", L"\u8bbe\u7f6e \u5907\u4efd.json", L"caf\u00e9.json",
                                           L"\U0001F4E1.json"));

// A name without a folder is in the current one, and so is its temporary file.
TEST_F(FileReplace, NameWithoutAFolderIsInTheCurrentOne)
{
    wchar_t current[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_TRUE(SetCurrentDirectoryW(folder_.path(L"").c_str()));
    ASSERT_TRUE(folder_.put(L"backup.json", "old"));
    const std::string failure = whyNotWritten("backup.json", kText);
    SetCurrentDirectoryW(current);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(folder_.contents(L"backup.json"), kText);
    EXPECT_EQ(folder_.names(), Names{L"backup.json"});
}

// Each case leaves the folder as it found it: an earlier file keeps its
// contents and no temporary file stays behind.
struct FailureCase {
    const char* name;
    // Prepares the folder; a handle it returns is held for the write and closed after.
    std::function<HANDLE(const ScratchFolder&)> prepare;
    std::wstring file; // the file written, in the folder
    const char* says;  // a part of why
    Names namesAfter;
    std::string earlier; // the contents the file keeps, if it was there
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FileReplaceFailure : public FileReplace, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FileReplaceFailure, SaysWhyAndChangesNothing)
{
    const FailureCase& c = GetParam();
    const HANDLE held = c.prepare(folder_);
    const std::string path = folder_.utf8Path(c.file);
    const std::string failure = whyNotWritten(path, kText);
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    EXPECT_NE(failure, "");
    EXPECT_NE(failure.find(c.says), std::string::npos) << failure;
    EXPECT_EQ(folder_.names(), c.namesAfter);
    if (!c.earlier.empty()) {
        EXPECT_EQ(folder_.contents(c.file), c.earlier);
    }
}

HANDLE openHeld(const ScratchFolder& folder, DWORD sharing)
{
    folder.put(L"profile.json", "earlier");
    return CreateFileW(folder.path(L"profile.json").c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, FileReplaceFailure,
    ::testing::Values(
        FailureCase{"FolderNotThere", [](const ScratchFolder&) { return INVALID_HANDLE_VALUE; },
                    L"missing\\profile.json", "", Names{}, ""},
        FailureCase{"AFolder",
                    [](const ScratchFolder& f) {
                        CreateDirectoryW(f.path(L"profile.json").c_str(), nullptr);
                        return INVALID_HANDLE_VALUE;
                    },
                    L"profile.json", "it is a folder", Names{L"profile.json"}, ""},
        // Open in another program that lets nobody write it.
        FailureCase{"HeldOpen", [](const ScratchFolder& f) { return openHeld(f, FILE_SHARE_READ); },
                    L"profile.json", "another program has it open", Names{L"profile.json"}, "earlier"},
        // Open in another program that lets others write, but not rename over it:
        // the temporary file is made, and removed again.
        FailureCase{"OpenForWriting",
                    [](const ScratchFolder& f) { return openHeld(f, FILE_SHARE_READ | FILE_SHARE_WRITE); },
                    L"profile.json", "open in another program", Names{L"profile.json"}, "earlier"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(FileReplace, NameThatIsNotUtf8IsRefused)
{
    EXPECT_EQ(whyNotWritten(folder_.utf8Path(L"") + "\xff.json", kText), "the name is not valid UTF-8");
    EXPECT_EQ(folder_.names(), Names{});
}

// NUL is a device: written through, no file made beside it.
TEST_F(FileReplace, DeviceIsWrittenThroughNotReplaced)
{
    wchar_t current[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_TRUE(SetCurrentDirectoryW(folder_.path(L"").c_str()));
    const std::string failure = whyNotWritten("NUL", kText);
    SetCurrentDirectoryW(current);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(folder_.names(), Names{});
}

// A pipe's reader gets the text whole, from the one connection the write makes.
TEST_F(FileReplace, PipeIsWrittenThrough)
{
    const std::wstring name = L"\\\\.\\pipe\\qvlk-test-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE pipe =
        CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    std::string received;
    std::thread reader([&] {
        ConnectNamedPipe(pipe, nullptr);
        char buffer[256];
        DWORD got = 0;
        while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
            received.append(buffer, got);
    });
    const std::string failure = whyNotWritten(test::utf8(name), kText);
    reader.join();
    CloseHandle(pipe);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(received, kText);
}

} // namespace
} // namespace qvlk
