#include "setup/extended_precision.h"

#include <bit>
#include <cstring>

namespace qvlk {
namespace {

// A 128-bit unsigned integer from two halves; only what the steps need.
struct U128 {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
};

int topBit(const U128& v) // -1 for zero
{
    if (v.hi)
        return 127 - std::countl_zero(v.hi);
    if (v.lo)
        return 63 - std::countl_zero(v.lo);
    return -1;
}

bool bitAt(const U128& v, int n) { return n >= 64 ? (v.hi >> (n - 64)) & 1 : (v.lo >> n) & 1; }

// Whether any bit below n is set.
bool anyBelow(const U128& v, int n)
{
    if (n <= 0)
        return false;
    if (n >= 128)
        return v.hi || v.lo;
    if (n > 64)
        return v.lo || (v.hi & ((std::uint64_t{1} << (n - 64)) - 1));
    if (n == 64)
        return v.lo != 0;
    return (v.lo & ((std::uint64_t{1} << n) - 1)) != 0;
}

U128 shiftRight(const U128& v, int n) // 0 <= n < 128
{
    if (n == 0)
        return v;
    if (n >= 64)
        return {0, v.hi >> (n - 64)};
    return {v.hi >> n, (v.lo >> n) | (v.hi << (64 - n))};
}

U128 shiftLeft(std::uint64_t v, int n) // 0 <= n < 128
{
    if (n == 0)
        return {0, v};
    if (n >= 64)
        return {v << (n - 64), 0};
    return {v >> (64 - n), v << n};
}

U128 add(const U128& a, const U128& b)
{
    const std::uint64_t lo = a.lo + b.lo;
    return {a.hi + b.hi + (lo < a.lo ? 1 : 0), lo};
}

U128 subtract(const U128& a, const U128& b) // a >= b
{
    return {a.hi - b.hi - (a.lo < b.lo ? 1 : 0), a.lo - b.lo};
}

// sign * significand * 2^exponent; the significand has its bit 63 set, or is 0.
struct Extended {
    bool negative = false;
    std::uint64_t significand = 0;
    int exponent = 0;
};

// value = v * 2^exponent (+ a positive amount below v's lowest bit when
// sticky), rounded to 64 significant bits, to nearest, ties to even.
Extended round64(bool negative, const U128& v, int exponent, bool sticky)
{
    const int top = topBit(v);
    if (top < 0)
        return {negative, 0, 0};
    const int drop = top + 1 - 64;
    if (drop <= 0) // exact; sticky cannot be set with so few bits
        return {negative, v.lo << -drop, exponent + drop};
    std::uint64_t kept = shiftRight(v, drop).lo;
    const bool guard = bitAt(v, drop - 1);
    const bool rest = sticky || anyBelow(v, drop - 1);
    int e = exponent + drop;
    if (guard && (rest || (kept & 1))) {
        ++kept;
        if (kept == 0) { // carried out of 64 bits
            kept = std::uint64_t{1} << 63;
            ++e;
        }
    }
    return {negative, kept, e};
}

Extended fromDouble(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = bits >> 63;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = 0;
    if (biased == 0) { // zero or subnormal
        if (fraction == 0)
            return {negative, 0, 0};
        exponent = -1074;
    } else {
        fraction |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    return round64(negative, {0, fraction}, exponent, false);
}

Extended fromInteger(std::uint32_t value) { return round64(false, {0, value}, 0, false); }

// a / d for a small positive integer d.
Extended divide(const Extended& a, std::uint32_t d)
{
    if (a.significand == 0)
        return a;
    // (significand * 2^64) / d, 32 bits at a time; the remainder stays below d.
    const std::uint32_t limbs[4] = {static_cast<std::uint32_t>(a.significand >> 32),
                                    static_cast<std::uint32_t>(a.significand), 0, 0};
    std::uint64_t remainder = 0;
    std::uint32_t quotient[4];
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t current = (remainder << 32) | limbs[i];
        quotient[i] = static_cast<std::uint32_t>(current / d);
        remainder = current % d;
    }
    const U128 q{(std::uint64_t{quotient[0]} << 32) | quotient[1], (std::uint64_t{quotient[2]} << 32) | quotient[3]};
    return round64(a.negative, q, a.exponent - 64, remainder != 0);
}

// a - c.
Extended subtract(const Extended& a, const Extended& c)
{
    if (c.significand == 0)
        return a;
    const Extended minusC{!c.negative, c.significand, c.exponent};
    if (a.significand == 0)
        return minusC;
    // x + y with x the larger in magnitude.
    const bool aLarger = a.exponent != c.exponent ? a.exponent > c.exponent : a.significand >= c.significand;
    const Extended& x = aLarger ? a : minusC;
    const Extended& y = aLarger ? minusC : a;
    // x at bits 126..63, leaving a bit of headroom for a carry.
    const U128 wide = shiftLeft(x.significand, 63);
    const int shift = x.exponent - y.exponent;
    U128 small;
    bool sticky = false;
    if (shift < 127) {
        const U128 y128 = shiftLeft(y.significand, 63);
        small = shiftRight(y128, shift);
        sticky = anyBelow(y128, shift);
    } else {
        sticky = true;
    }
    const int exponent = x.exponent - 63;
    if (x.negative == y.negative)
        return round64(x.negative, add(wide, small), exponent, sticky);
    // The true difference is below wide - small by a fraction of its lowest
    // bit when sticky: take one unit off and keep the rest as sticky.
    U128 difference = subtract(wide, small);
    if (sticky)
        difference = subtract(difference, {0, 1});
    if (difference.hi == 0 && difference.lo == 0 && !sticky)
        return {false, 0, 0}; // an exact zero is positive
    return round64(x.negative, difference, exponent, sticky);
}

// a * n for a small positive integer n.
Extended multiply(const Extended& a, std::uint32_t n)
{
    const std::uint64_t low = (a.significand & 0xFFFFFFFFu) * n;
    const std::uint64_t high = (a.significand >> 32) * n;
    const U128 product = add({high >> 32, high << 32}, {0, low});
    return round64(a.negative, product, a.exponent, false);
}

} // namespace

std::uint16_t quantiseIn64BitSignificand(double mhz, std::uint32_t tenM, std::uint32_t b)
{
    const Extended q = multiply(subtract(divide(fromDouble(mhz), tenM), fromInteger(b)), 4000);
    if (q.significand == 0)
        return 0;

    // |q| rounded half to even, modulo 4096. Rounding commutes with the sign
    // here: half to even is symmetric.
    std::uint64_t wrapped = 0;
    if (q.exponent >= 12) {
        wrapped = 0; // a multiple of 4096
    } else if (q.exponent >= 0) {
        wrapped = (q.significand << q.exponent) & 0xFFF;
    } else {
        const int fractionBits = -q.exponent;
        std::uint64_t whole = 0;
        bool up = false;
        if (fractionBits < 64) {
            whole = q.significand >> fractionBits;
            const std::uint64_t fraction = q.significand & ((std::uint64_t{1} << fractionBits) - 1);
            const std::uint64_t half = std::uint64_t{1} << (fractionBits - 1);
            up = fraction > half || (fraction == half && (whole & 1));
        } else if (fractionBits == 64) {
            // |q| lies in [0.5, 1): exactly a half goes to 0, more to 1.
            up = q.significand > (std::uint64_t{1} << 63);
        }
        wrapped = (whole + (up ? 1 : 0)) & 0xFFF;
    }
    if (q.negative && wrapped != 0)
        wrapped = 4096 - wrapped;
    return static_cast<std::uint16_t>(wrapped);
}

} // namespace qvlk
