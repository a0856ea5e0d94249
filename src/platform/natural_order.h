#pragma once
// Names of devices in the order a user reads them: a run of digits compares
// as a number, so COM2 comes before COM10 and ttyS2 before ttyS10.

#include <string_view>

namespace qvlk {

// Of two runs of digits the shorter is the smaller (leading zeros count as
// digits, so "2" before "02"); everything else compares byte by byte.
bool naturalLess(std::string_view a, std::string_view b);

} // namespace qvlk
