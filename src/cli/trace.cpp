#include "cli/trace.h"

#include "platform/conversions.h"

#include <cstdio>

namespace qvlk::cli {

TraceLog::TraceLog(std::ostream& out) : out_(out), start_(std::chrono::steady_clock::now()) {}

void TraceLog::line(const std::string& port, const std::string& text)
{
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%9.3f", elapsed);
    std::lock_guard lock(mutex_);
    out_ << stamp << ' ' << port << ' ' << text << '\n';
    out_.flush();
}

TracingDevice::TracingDevice(std::unique_ptr<SerialDevice> inner, TraceLog& log, std::string port)
    : inner_(std::move(inner)), log_(log), port_(std::move(port))
{}

bool TracingDevice::write(std::span<const std::uint8_t> bytes)
{
    const bool ok = inner_->write(bytes);
    log_.line(port_, "> " + hexTexts(bytes, 2) + (ok ? "" : "  (the line failed)"));
    return ok;
}

std::optional<std::size_t> TracingDevice::bytesWaiting()
{
    const auto waiting = inner_->bytesWaiting();
    if (!waiting)
        log_.line(port_, "  the line failed asking for waiting bytes");
    // Only an empty queue where a reply was due says something; the link asks
    // once per collection, so that is once per query.
    else if (*waiting == 0)
        log_.line(port_, "< (nothing waiting)");
    return waiting;
}

std::optional<std::size_t> TracingDevice::read(std::span<std::uint8_t> buffer)
{
    const auto got = inner_->read(buffer);
    if (got)
        log_.line(port_, "< " + hexTexts(buffer.first(*got), 2));
    else
        log_.line(port_, "  the line failed while reading");
    return got;
}

bool TracingDevice::discardInput()
{
    // The link also empties the queue before every query, mostly finding it
    // empty: only bytes really thrown away are worth a line.
    const auto waiting = inner_->bytesWaiting();
    const bool ok = inner_->discardInput();
    if (!ok)
        log_.line(port_, "  the line failed while emptying the receive queue");
    else if (waiting && *waiting > 6)
        log_.line(port_, "< (more than 6 bytes waiting: discarded)");
    else if (waiting && *waiting > 0)
        log_.line(port_, "< (" + intToText(static_cast<int>(*waiting)) + " bytes of a late reply: discarded)");
    return ok;
}

} // namespace qvlk::cli
