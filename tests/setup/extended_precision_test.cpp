// The integer computation of the frequency word, for compilers without a
// 64-bit-significand long double, must give what such hardware gives. Where
// this build's long double is that format, both are compared over every step,
// every midpoint between steps, their neighbours, and doubles of every size.

#include "setup/extended_precision.h"

#include "platform/conversions.h"
#include "setup/param_model.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace qvlk {
namespace {

class InIntegers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (LDBL_MANT_DIG != 64)
            GTEST_SKIP() << "this build's quantise is the integer computation itself";
    }

    // Both ways in every band; the first difference fails the test.
    static void expectSame(double mhz)
    {
        for (int band = 0; band < kBandCount; ++band) {
            const BandRow& row = bandRow(band);
            ASSERT_EQ(quantiseIn64BitSignificand(mhz, static_cast<std::uint32_t>(10 * row.m),
                                                 static_cast<std::uint32_t>(row.b)),
                      quantise(mhz, row))
                << "band " << band << " MHz " << std::hexfloat << mhz;
        }
    }

    // mhz and its nearest neighbours on either side.
    static void expectSameAround(double mhz)
    {
        double below = mhz;
        double above = mhz;
        expectSame(mhz);
        for (int i = 0; i < 3; ++i) {
            below = std::nextafter(below, -INFINITY);
            above = std::nextafter(above, INFINITY);
            expectSame(below);
            expectSame(above);
        }
    }
};

TEST_F(InIntegers, EveryStepAndMidpointOfEveryBand)
{
    for (int band = 0; band < kBandCount; ++band) {
        const BandRow& row = bandRow(band);
        for (long long F = -1; F <= 4096; ++F) {
            // In hundred-thousandths of a MHz: 250 m (4000 b + F), a midpoint 125 m more.
            const long long step = 250LL * row.m * (4000LL * row.b + F);
            for (const long long value : {step, step + 125LL * row.m}) {
                const std::string text =
                    std::to_string(value / 100000) + "." + std::to_string(100000 + value % 100000).substr(1);
                expectSameAround(textToNumber(text, "."));
                if (HasFatalFailure())
                    return;
            }
        }
        expectSameAround(row.low);
        expectSameAround(row.high);
    }
}

// Every width of double: zero, the smallest, both signs, near each band's base
// (where the subtraction cancels) and the largest.
TEST_F(InIntegers, DoublesOfEverySize)
{
    const double specials[] = {0.0,
                               -0.0,
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::min(),
                               1e-300,
                               0.5,
                               1.0,
                               310.0,
                               430.0,
                               860.0,
                               900.0,
                               1e6,
                               1e300,
                               std::numeric_limits<double>::max()};
    for (const double value : specials) {
        expectSameAround(value);
        expectSameAround(-value);
    }

    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> inBands(300.0, 940.0);
    for (int i = 0; i < 200000 && !HasFatalFailure(); ++i) {
        expectSame(inBands(random));
        // Any finite double at all.
        const double any = std::bit_cast<double>(random());
        if (std::isfinite(any))
            expectSame(any);
    }
}

} // namespace
} // namespace qvlk
