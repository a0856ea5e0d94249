/*
 * Converts text between UTF-8 and UTF-16 and puts Windows error codes into words. Each conversion
 * calls the system twice, first for the length and then to fill a string of that size. System
 * messages arrive as UTF-16 and leave through the same conversion as other text.
 */
#include "platform/windows_text.h"

#include "platform/windows_api.h"

#include <limits>

namespace qvlk {

namespace {

// Empty when flags has MB_ERR_INVALID_CHARS and the text is not UTF-8.
std::optional<std::wstring> wideOf(std::string_view text, DWORD flags)
{
    // The call gives 0 for a zero length, as it does for a failure, so empty text is answered
    // here.
    if (text.empty())
        return std::wstring();
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    const int size = static_cast<int>(text.size());
    // With the size given, no terminator is counted: the two bytes of "é" give 1.
    const int wide = MultiByteToWideChar(CP_UTF8, flags, text.data(), size, nullptr, 0);
    if (wide <= 0)
        return std::nullopt;
    std::wstring out(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, flags, text.data(), size, out.data(), wide);
    return out;
}

} // namespace

std::optional<std::wstring> wideFromUtf8(std::string_view text) { return wideOf(text, MB_ERR_INVALID_CHARS); }

std::wstring wideShowingFaults(std::string_view text) { return wideOf(text, 0).value_or(std::wstring()); }

std::string utf8FromWide(std::wstring_view text)
{
    // Failures below also give an empty string, so callers cannot tell them from empty input.
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return {};
    const int size = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), bytes, nullptr, nullptr);
    return out;
}

std::string systemErrorText(unsigned long code)
{
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the cast.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = length && text ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    // "Access is denied.\r\n" loses its last three characters.
    while (!words.empty() &&
           (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' ' || words.back() == L'.'))
        words.pop_back();
    if (words.empty())
        return "error " + std::to_string(code);
    return utf8FromWide(words);
}

} // namespace qvlk
