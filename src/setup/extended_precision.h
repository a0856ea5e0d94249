#pragma once
// The frequency word's q = (mhz / (10 m) - b) * 4000 as hardware with a
// 64-bit significand (the x87 extended format) computes it, done in integers,
// for compilers whose long double is something else: a plain double (MSVC),
// or a 113-bit quadruple (some 64-bit ARM systems). Each of the three steps is
// rounded to 64 significant bits, to nearest with ties to even, as the
// hardware does; the result then goes through the same rounding to an
// integer (half to even) and reduction modulo 4096.

#include <cstdint>

namespace qvlk {

// mhz must be finite; tenM = 10 m > 0; b >= 0.
std::uint16_t quantiseIn64BitSignificand(double mhz, std::uint32_t tenM, std::uint32_t b);

} // namespace qvlk
