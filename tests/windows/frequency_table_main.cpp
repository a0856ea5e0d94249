// Prints how this build sees long double, then the frequency table
// (frequency_table.h), for the native side to compare with its own.

#include "frequency_table.h"

#include <cfloat>
#include <cstdio>

int main()
{
    unsigned short controlWord = 0;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // Precision control (bits 8-9): 3 is the 64-bit significand.
    __asm__ volatile("fnstcw %0" : "=m"(controlWord));
#endif
    std::printf("# long double: %u bytes, LDBL_MANT_DIG %d, x87 control word %04X\n",
                static_cast<unsigned>(sizeof(long double)), LDBL_MANT_DIG, controlWord);
    for (const std::string& line : qvlk::test::frequencyTable())
        std::printf("%s\n", line.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
