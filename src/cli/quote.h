#pragma once
// A value the user gave, quoted for a message. A value of any length may come
// from a file or an argument; the message shows only its beginning.

#include <string>
#include <string_view>

namespace qvlk::cli {

inline constexpr std::size_t kQuotedLength = 60;

// 'text', or 'its first 60 bytes...' cut at a character boundary of UTF-8.
std::string quotedValue(std::string_view text);
// The same without the quotes, for texts that carry their own (library messages).
std::string shortened(std::string_view text);

} // namespace qvlk::cli
