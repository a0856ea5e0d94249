#include "platform/console_output.h"

#include "platform/windows_text.h"

#include "platform/windows_api.h"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

namespace qvlk {
namespace {

// How much of the text ends in whole characters: a character whose last
// bytes are still to come waits for them. Bytes that are no UTF-8 count as
// whole (they show as U+FFFD).
std::size_t wholeCharacters(const std::string& text)
{
    std::size_t start = text.size();
    int continuations = 0;
    while (start > 0 && continuations < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
        --start;
        ++continuations;
    }
    if (start == 0)
        return text.size();
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return continuations + 1 < length ? start - 1 : text.size();
}

// Unbuffered, so that every write comes here under the lock: the streams
// are used from the ports' threads as well.
class ConsoleBuffer final : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}
    ~ConsoleBuffer() override
    {
        if (!pending_.empty())
            show(pending_);
    }
    ConsoleBuffer(const ConsoleBuffer&) = delete;
    ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return put(&byte, 1) ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        return put(text, static_cast<std::size_t>(count)) ? count : 0;
    }

private:
    bool put(const char* text, std::size_t count)
    {
        std::lock_guard lock(mutex_);
        pending_.append(text, count);
        const std::size_t whole = wholeCharacters(pending_);
        const bool shown = show(pending_.substr(0, whole));
        pending_.erase(0, whole);
        return shown;
    }

    bool show(const std::string& text)
    {
        const std::wstring wide = wideShowingFaults(text);
        std::wstring_view rest = wide;
        while (!rest.empty()) {
            DWORD written = 0;
            const auto count = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
            if (!WriteConsoleW(console_, rest.data(), count, &written, nullptr) || written == 0)
                return false;
            rest.remove_prefix(written);
        }
        return true;
    }

    HANDLE console_;
    std::mutex mutex_;
    std::string pending_;
};

} // namespace

// A standard stream put onto the console for a while, and put back.
struct Utf8Console::Stream {
    Stream(std::ostream& stream, HANDLE console) : stream_(stream), buffer_(console)
    {
        stream_.flush();
        found_ = stream_.rdbuf(&buffer_);
    }
    ~Stream() { stream_.rdbuf(found_); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    std::ostream& stream_;
    ConsoleBuffer buffer_;
    std::streambuf* found_ = nullptr;
};

namespace {

// The handle behind a standard stream when it is a console, else null.
HANDLE consoleOf(DWORD standard)
{
    const HANDLE handle = GetStdHandle(standard);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

} // namespace

Utf8Console::Utf8Console() : found_(GetConsoleOutputCP())
{
    if (found_ != 0 && found_ != CP_UTF8 && !SetConsoleOutputCP(CP_UTF8))
        found_ = 0;
    if (const HANDLE console = consoleOf(STD_OUTPUT_HANDLE))
        output_ = std::make_unique<Stream>(std::cout, console);
    if (const HANDLE console = consoleOf(STD_ERROR_HANDLE))
        error_ = std::make_unique<Stream>(std::cerr, console);
}

bool consoleIsOwnOnly()
{
    DWORD processes[2] = {};
    return GetConsoleProcessList(processes, 2) == 1;
}

Utf8Console::~Utf8Console()
{
    error_.reset();
    output_.reset();
    if (found_ != 0 && found_ != CP_UTF8)
        SetConsoleOutputCP(found_);
}

} // namespace qvlk
