#pragma once
// The decimal separator of the operator's regional settings.

#include <string>

namespace qvlk {

// Read from the system locale on every call, so a change of the regional
// settings takes effect at the next conversion; "." when the locale gives none.
std::string decimalSeparator();

// Tests pin the separator instead of depending on the machine's locale;
// an empty text returns to the system's.
void setDecimalSeparatorOverride(const std::string& separator);

} // namespace qvlk
