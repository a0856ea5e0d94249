#pragma once
// Reading and writing a descriptor that may be a FIFO, whose other end can
// keep a caller waiting: the waits have a limit. POSIX only.

#include <chrono>
#include <string>

namespace qvlk {

// The system's words for an errno ("Permission denied").
std::string errorText(int error);

// Waits until the deadline for the events (POLLIN, POLLOUT) on fd, or an
// error or a hang-up, through signals: what poll reported (its revents), 0
// when the deadline passed first, -1 when poll itself failed.
int eventsBefore(int fd, short events, std::chrono::steady_clock::time_point deadline);

// Waits at most wait for the events on fd, or an error or a hang-up, which
// the next call on it tells; false when the wait passed first.
bool descriptorReady(int fd, short events, std::chrono::milliseconds wait);

// 0, or the errno of the write that failed. A non-blocking descriptor that
// takes nothing for stall gives ETIMEDOUT.
int writeAll(int fd, const std::string& text, std::chrono::milliseconds stall = {});

} // namespace qvlk
