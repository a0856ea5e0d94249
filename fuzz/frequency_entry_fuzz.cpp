// The frequency entry: what any typed text becomes in any band. The word must
// lie in the band's range, stand for a step nearest to the clamped frequency
// (found here by searching the steps, not by the rule's formula), and the
// frequency a word stands for must enter again as that word, exactly.

#include "fuzz_check.h"
#include "platform/conversions.h"
#include "reference_grammar.h"
#include "setup/param_model.h"

#include <algorithm>
#include <cmath>
#include <fuzzer/FuzzedDataProvider.h>

using namespace qvlk;
using namespace qvlk::fuzz;

namespace {

// The words the band's entry range reaches: its ends quantised.
constexpr std::uint16_t kLowestWord = 96;
constexpr std::uint16_t kHighestWord[kBandCount] = {3900, 3900, 3902, 3903};

// A position naming no band is read as the 433 band.
int effectiveBand(int position) { return position >= 0 && position < kBandCount ? position : 1; }

// The step nearest to mhz, found by measuring the distance to the steps
// around a coarse guess; tie is set when another step is as near to within
// rounding, where either answer is right.
std::uint16_t nearestStep(long double mhz, int band, bool& tie)
{
    const BandRow& row = bandRow(band);
    const long double guess = (mhz / (10 * row.m) - row.b) * 4000;
    const int from = std::max(0, static_cast<int>(guess) - 3);
    const int to = std::min(4095, static_cast<int>(guess) + 3);
    int bestF = from;
    long double best = INFINITY, second = INFINITY;
    for (int F = from; F <= to; ++F) {
        const long double distance = std::fabs(wordToFrequency(static_cast<std::uint16_t>(F), band) - mhz);
        if (distance < best) {
            second = best;
            best = distance;
            bestF = F;
        } else if (distance < second) {
            second = distance;
        }
    }
    tie = second - best < 1e-12L * mhz;
    return static_cast<std::uint16_t>(bestF);
}

void checkWord(double mhz, int position)
{
    const int band = effectiveBand(position);
    const BandRow& row = bandRow(position);
    const FrequencyEntry entry = frequencyToWord(mhz, position);
    const std::string detail = numberToText(mhz, ".") + " in band " + intToText(position) + " -> " +
                               numberToText(entry.clamped, ".") + ", F " + intToText(entry.F);
    FUZZ_CHECK(entry.clamped >= row.low && entry.clamped <= row.high, detail);
    if (mhz >= row.low && mhz <= row.high)
        FUZZ_CHECK(entry.clamped == mhz, detail);
    FUZZ_CHECK(entry.F >= kLowestWord && entry.F <= kHighestWord[band], detail);
    bool tie = false;
    const std::uint16_t nearest = nearestStep(entry.clamped, band, tie);
    FUZZ_CHECK(entry.F == nearest || (tie && (entry.F == nearest + 1 || entry.F + 1 == nearest)),
               detail + ", nearest step " + intToText(nearest));
}

void checkEntry(std::string_view typed, int position, std::string_view separator)
{
    const NumberReading ref = referenceNumber(typed, separator);
    const bool number = ref.kind == NumberReading::Kind::Value || ref.kind == NumberReading::Kind::Underflow;
    try {
        const FrequencyEntryResult result = enterFrequency(typed, position, separator);
        FUZZ_CHECK(number, "'" + std::string(typed) + "' entered");
        const int band = effectiveBand(position);
        FUZZ_CHECK(result.F >= kLowestWord && result.F <= kHighestWord[band], intToText(result.F));
        // The word is the step nearest to the typed number clamped to the range.
        const double typedValue = textToNumber(typed, separator);
        const BandRow& row = bandRow(position);
        const double clamped = std::min(std::max(typedValue, row.low), row.high);
        bool tie = false;
        const std::uint16_t nearestF = nearestStep(clamped, band, tie);
        FUZZ_CHECK(result.F == nearestF || (tie && (result.F == nearestF + 1 || result.F + 1 == nearestF)),
                   result.nearest + ", nearest step " + intToText(nearestF));
        // The text offered reads back as the step's frequency.
        const long double step = wordToFrequency(result.F, position);
        const double offered = textToNumber(result.nearest, separator);
        FUZZ_CHECK(std::fabs(offered - step) <= step * 1e-14L, result.nearest);
        // Exact means the typed number is the step's frequency to 15 digits.
        if (result.exact)
            FUZZ_CHECK(std::fabs(typedValue - step) <= step * 1e-14L, result.nearest);
        else
            FUZZ_CHECK(std::fabs(typedValue - step) > step * 1e-16L, result.nearest);
    } catch (const ConversionError&) {
        FUZZ_CHECK(!number, "'" + std::string(typed) + "' rejected");
    }
}

// A word's frequency, as the window shows it, entered again: the same word,
// and nothing to ask.
void checkWordRoundTrip(std::uint16_t F, int position, std::string_view separator)
{
    const int band = effectiveBand(position);
    F = static_cast<std::uint16_t>(kLowestWord + F % (kHighestWord[band] - kLowestWord + 1));
    const std::string shown = frequencyText(F, position, separator);
    const FrequencyEntryResult result = enterFrequency(shown, position, separator);
    FUZZ_CHECK(result.F == F && result.exact && result.nearest == shown,
               shown + " word " + intToText(F) + " entered as " + intToText(result.F));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    // Mostly real bands; sometimes a position that names none.
    const std::uint8_t bandByte = in.ConsumeIntegral<std::uint8_t>();
    const int position = bandByte < 240 ? bandByte % kBandCount : static_cast<int>(bandByte) - 244;
    const std::string_view separator = separatorFor(in.ConsumeIntegral<std::uint8_t>());
    const std::uint16_t F = in.ConsumeIntegral<std::uint16_t>();
    double mhz = in.ConsumeFloatingPoint<double>();
    if (std::isnan(mhz))
        mhz = 0; // the entry rules never pass one on: text has no NaN
    const std::string typed = in.ConsumeRemainingBytesAsString();

    checkWord(mhz, position);
    checkEntry(typed, position, separator);
    checkWordRoundTrip(F, position, separator);
    return 0;
}
