#pragma once
// Texts between this program, which holds them in UTF-8, and the Windows
// calls, which take UTF-16 and report errors by number. Windows only.

#include <optional>
#include <string>
#include <string_view>

namespace qvlk {

// Empty when the text is not valid UTF-8: such a name would open another file.
std::optional<std::wstring> wideFromUtf8(std::string_view text);
// For text that is only shown: bytes that are no UTF-8 become U+FFFD.
std::wstring wideShowingFaults(std::string_view text);
// A lone surrogate (a name no UTF-8 can hold) becomes U+FFFD.
std::string utf8FromWide(std::wstring_view text);

// The system's own words for an error code (GetLastError), in the user's
// language, without the closing full stop: "Access is denied".
std::string systemErrorText(unsigned long code);

} // namespace qvlk
