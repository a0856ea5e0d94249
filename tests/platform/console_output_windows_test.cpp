// Text on a console. Wine makes a console only of a terminal, so these run
// when tests/windows/wine_console_test.cpp runs them on one, which also
// checks the bytes that reach the terminal; run on their own they skip.

#include "platform/console_output.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <iostream>
#include <string>

namespace qvlk {
namespace {

// Latin, Greek, the euro sign and Chinese: in code page 437 or 1252 the
// UTF-8 bytes of each would show as two or three other characters.
const char kLine[] = "QV-LK caf\xc3\xa9 \xce\xa9 \xe2\x82\xac \xe8\xae\xbe\xe7\xbd\xae";
const wchar_t kCells[] = L"QV-LK caf\u00e9 \u03a9 \u20ac";

class Utf8ConsoleOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("QVLK_WINE_DRIVER"))
            GTEST_SKIP() << "needs the terminal that tests/windows/wine_console_test sets up";
        output_ = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD mode = 0;
        ASSERT_TRUE(GetConsoleMode(output_, &mode)) << "standard output is no console";
        // A code page other than UTF-8 to start from, as most consoles have.
        ASSERT_TRUE(SetConsoleOutputCP(437));
    }
    void TearDown() override { SetConsoleOutputCP(437); }

    COORD cursor()
    {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(output_, &info);
        return info.dwCursorPosition;
    }

    // What the console shows from start on.
    std::wstring cells(COORD start, std::size_t count)
    {
        std::wstring shown(count, L'\0');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(output_, shown.data(), static_cast<DWORD>(count), start, &read);
        shown.resize(read);
        return shown;
    }

    HANDLE output_ = INVALID_HANDLE_VALUE;
};

// Written as the command line writes, through the C++ streams, a character
// split between two writes as a stream may split it.
TEST_F(Utf8ConsoleOutput, ShowsTheCharactersOfUtf8AndGivesTheConsoleBack)
{
    std::streambuf* const found = std::cout.rdbuf();
    {
        Utf8Console console;
        EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
        for (std::ostream* stream : {&std::cout, &std::cerr}) {
            const COORD start = cursor();
            const std::string line = kLine;
            const std::size_t split = line.find('\xa9');
            *stream << line.substr(0, split) << std::flush;
            *stream << line.substr(split) << std::flush;
            EXPECT_EQ(cells(start, std::wcslen(kCells)), kCells) << (stream == &std::cout ? "cout" : "cerr");
            *stream << std::endl;
        }
    }
    EXPECT_EQ(GetConsoleOutputCP(), 437u);
    EXPECT_EQ(std::cout.rdbuf(), found);
}

// A console already in UTF-8 is left so.
TEST_F(Utf8ConsoleOutput, LeavesAConsoleThatTakesUtf8AsItIs)
{
    ASSERT_TRUE(SetConsoleOutputCP(CP_UTF8));
    {
        Utf8Console console;
        EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
    }
    EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
}

} // namespace
} // namespace qvlk
