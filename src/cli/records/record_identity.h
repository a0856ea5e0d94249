#pragma once
// What makes a record findable from any station: an id of its own, the
// station it came from and the qvlk that made it.

#include <string>

namespace qvlk::cli {

// A random (version 4) UUID: "1b4e28ba-2fa1-41d2-883f-0016d3cca427".
std::string newRecordId();

// The machine's name, as the record's station when --station is not given.
std::string hostStation();

// "1.0": the qvlk that made a record.
const char* qvlkVersion();

} // namespace qvlk::cli
