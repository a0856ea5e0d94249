#pragma once
// Frequency to frequency word over every step of every band, the midpoints
// between steps and the range ends, one line a case. The Windows build prints
// it and the native build compares it with its own (wine_line_test.cpp).

#include "platform/conversions.h"
#include "setup/param_model.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qvlk::test {

// The exact decimal of hundred-thousandths.
inline std::string decimalText(long long hundredThousandths)
{
    const bool negative = hundredThousandths < 0;
    const long long magnitude = negative ? -hundredThousandths : hundredThousandths;
    std::string fraction = std::to_string(magnitude % 100000);
    fraction.insert(0, 5 - fraction.size(), '0');
    return std::string(negative ? "-" : "").append(std::to_string(magnitude / 100000)).append(".").append(fraction);
}

inline std::string tableLine(int band, const std::string& label, double mhz)
{
    const FrequencyEntry entry = frequencyToWord(mhz, band);
    return std::to_string(band) + " " + label + " " + hexText(std::bit_cast<std::uint64_t>(mhz) >> 32, 8) +
           hexText(std::bit_cast<std::uint64_t>(mhz) & 0xFFFFFFFFu, 8) + " -> " +
           hexText(std::bit_cast<std::uint64_t>(entry.clamped) >> 32, 8) +
           hexText(std::bit_cast<std::uint64_t>(entry.clamped) & 0xFFFFFFFFu, 8) + " F " + std::to_string(entry.F) +
           " unclamped " + std::to_string(quantise(mhz, bandRow(band)));
}

inline std::vector<std::string> frequencyTable()
{
    std::vector<std::string> lines;
    for (int band = 0; band < kBandCount; ++band) {
        const BandRow& row = bandRow(band);
        // 10 m (b + F / 4000) MHz is 250 m (4000 b + F) hundred-thousandths;
        // half a step more adds 125 m.
        for (long long F = 0; F <= 4095; ++F) {
            const long long step = 250LL * row.m * (4000LL * row.b + F);
            for (const auto& [label, text] : {std::pair{std::string("F").append(std::to_string(F)), decimalText(step)},
                                              std::pair{std::string("F").append(std::to_string(F)).append("+1/2"),
                                                        decimalText(step + 125LL * row.m)}}) {
                // The text as the operator types it, read by the tool's own rule.
                lines.push_back(tableLine(band, std::string(label).append("=").append(text), textToNumber(text, ".")));
            }
        }
        for (const double end : {row.low, row.high}) {
            lines.push_back(tableLine(band, "end", end));
            lines.push_back(tableLine(band, "below", std::nextafter(end, -INFINITY)));
            lines.push_back(tableLine(band, "above", std::nextafter(end, INFINITY)));
        }
        for (const double outside : {0.0, -1.0, 1.0e6})
            lines.push_back(tableLine(band, "outside", outside));
    }
    return lines;
}

} // namespace qvlk::test
