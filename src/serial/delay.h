#pragma once
// The busy-delay unit: the tool's only way of waiting for the module.
// The real unit is a fixed 20 ms on a monotonic clock that blocks the calling
// (window) thread without processing events; tests count units instead.

#include <chrono>

namespace qvlk {

class Delay {
public:
    virtual ~Delay() = default;
    virtual void unit() = 0;
    // How long one unit waits, for messages that say how long a reply was
    // waited for; nothing for a delay that returns at once.
    virtual std::chrono::milliseconds unitLength() const { return std::chrono::milliseconds{0}; }
};

class ClockDelay final : public Delay {
public:
    static constexpr std::chrono::milliseconds kUnit{20};
    explicit ClockDelay(std::chrono::milliseconds length = kUnit) : length_(length) {}
    void unit() override;
    std::chrono::milliseconds unitLength() const override { return length_; }

private:
    std::chrono::milliseconds length_;
};

// Counts units and returns at once.
class CountingDelay final : public Delay {
public:
    void unit() override { ++count_; }
    int count() const { return count_; }
    void reset() { count_ = 0; }

private:
    int count_ = 0;
};

} // namespace qvlk
