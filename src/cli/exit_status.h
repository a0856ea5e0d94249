#pragma once
// The exit statuses of qvlk, as its manual page lists them. With several ports
// the status is that of the first port, in the order given, that failed.

#include <string>

namespace qvlk::cli {

enum ExitStatus : int {
    kOk = 0,
    kFileError = 1,    // a profile, backup or export file could not be read or written
    kUsage = 2,        // bad usage, a refused value or profile; nothing was sent
    kCannotOpen = 3,   // absent, permission denied, or held by another program
    kNotSerial = 4,    // the path is no serial line
    kNoModule = 5,     // the presence probe read 0: nothing answers
    kVerifyFailed = 6, // the verifying read found other words than were written
    kLineFailed = 7,   // the line failed during the exchange (unplugged, I/O error)
    kListFailed = 8,   // the system's list of serial ports could not be read
};

// A run refused as a whole, before or instead of any port: its status and why.
struct Failure {
    int status;
    std::string message;
};

inline constexpr const char* kLineFailedMessage =
    "the line failed during the exchange (unplugged, or an I/O error); check the cable and the "
    "adapter and try again";

} // namespace qvlk::cli
