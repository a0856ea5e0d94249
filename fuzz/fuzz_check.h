#pragma once
// A failed property ends the fuzz run with the input that broke it, as a crash
// would: libFuzzer saves that input as a crash file.

#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_CHECK(condition, detail)                                                                                  \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "property failed: %s\n  %s\n  at %s:%d\n", #condition, std::string(detail).c_str(),   \
                         __FILE__, __LINE__);                                                                          \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

namespace qvlk::fuzz {

// The separators the targets try: the two common ones and a two-byte one, so
// that a rule taking the separator as one character shows itself.
inline const char* separatorFor(unsigned char selector)
{
    static const char* const separators[] = {".", ",", "\xD9\xAB"};
    return separators[selector % 3];
}

} // namespace qvlk::fuzz
