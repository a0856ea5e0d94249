/*
 * Passes written bytes straight to the module and queues its replies in rx_ for later reads. The
 * four device operations ask gone() first, so a failed call leaves the queue and the record of
 * writes unchanged.
 */
#include "sim/sim_device.h"

#include <algorithm>
#include <utility>

namespace qvlk::sim {

SimDevice::SimDevice(std::shared_ptr<ModuleSim> module) : module_(std::move(module)) {}

void SimDevice::failAt(Operation operation, int nth)
{
    failing_ = operation;
    callsLeft_ = nth;
}

bool SimDevice::gone(Operation operation)
{
    // After failAt(Read, 2) the first read lowers the count to 1 and works; the second reaches 0
    // and fails. The count then stays at 0, which fails the other operations too.
    if (callsLeft_ > 0 && operation == failing_)
        --callsLeft_;
    return callsLeft_ == 0;
}

bool SimDevice::write(std::span<const std::uint8_t> bytes)
{
    if (gone(Operation::Write))
        return false;
    written_.insert(written_.end(), bytes.begin(), bytes.end());
    const auto reply = module_->receive(bytes);
    rx_.insert(rx_.end(), reply.begin(), reply.end());
    return true;
}

std::optional<std::size_t> SimDevice::bytesWaiting()
{
    if (gone(Operation::BytesWaiting))
        return std::nullopt;
    return rx_.size();
}

std::optional<std::size_t> SimDevice::read(std::span<std::uint8_t> buffer)
{
    if (gone(Operation::Read))
        return std::nullopt;
    // An empty queue gives a count of 0; nullopt is kept for a failed line.
    const std::size_t count = std::min(buffer.size(), rx_.size());
    std::copy_n(rx_.begin(), count, buffer.begin());
    rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(count));
    return count;
}

bool SimDevice::discardInput()
{
    if (gone(Operation::Discard))
        return false;
    rx_.clear();
    return true;
}

void SimDevice::inject(std::span<const std::uint8_t> bytes) { rx_.insert(rx_.end(), bytes.begin(), bytes.end()); }

} // namespace qvlk::sim
