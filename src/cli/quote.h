#pragma once
// A value the user gave, quoted for a message. A value of any length may come
// from a file or an argument; the message shows only its beginning. Whatever
// bytes it holds, a message shows them as text: a control character (an
// escape sequence, a window title, a NUL, a line break) or a byte that is not
// UTF-8 would act on the terminal, so each is shown as \xNN.

#include <string>
#include <string_view>

namespace qvlk::cli {

inline constexpr std::size_t kQuotedLength = 60;

// 'text', or 'its first 60 bytes...' cut at a character boundary of UTF-8,
// shown as terminalText shows it.
std::string quotedValue(std::string_view text);
// The same without the quotes, for texts that carry their own (library messages).
std::string shortened(std::string_view text);
// The text with every C0 and C1 control character, DEL, and every byte that
// is not part of a UTF-8 character written \xNN, byte by byte; the rest as it is.
std::string terminalText(std::string_view text);

} // namespace qvlk::cli
