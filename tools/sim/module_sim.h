#pragma once
// The QV-LK module as the tool sees it on the line: it takes four-byte frames
// and answers the queries. Plain C++, used by qvlk-sim and in-process by tests.

#include "serial/op_codes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qvlk::sim {

using Frame = qvlk::Frame;

struct Options {
    bool silent = false;     // answer nothing at all
    int replyLength = 6;     // 1..6 bytes per answer; more than 6 floods the line
    bool zeroConfig = false; // register 1 reads as 0 (module present, word 0)
    int answerFirst = -1;    // answer only the first k queries (-1: all)
    int answerDelayMs = 0;   // used by the pseudo-terminal server
    int unplugAfter = -1;    // the server pulls its line once, right after this many frames (-1: never)
    int loseReply = -1;      // the Nth query (from 1) goes unanswered, as if its reply were lost (-1: none)
};

// Words the module holds after power-up and after RESTORE_DEFAULTS.
inline constexpr std::uint16_t kDefaultConfig = 0x80D8;
inline constexpr std::uint16_t kDefaultFrequency = 0xA620;
inline constexpr std::uint16_t kDefaultDeviationPower = 0x9850;
inline constexpr std::uint16_t kDefaultBandwidth = 0x94A0;
inline constexpr std::uint16_t kDefaultComFormat = 0x5300;

class ModuleSim {
public:
    explicit ModuleSim(Options options = {});

    // Bytes from the line; returns the bytes the module sends back. Frames are
    // assembled across calls, four bytes at a time.
    std::vector<std::uint8_t> receive(std::span<const std::uint8_t> bytes);

    const std::vector<Frame>& frames() const { return frames_; }
    void clearFrames() { frames_.clear(); }

    std::uint16_t reg(int n) const { return regs_.at(static_cast<std::size_t>(n)); }
    void setReg(int n, std::uint16_t word) { regs_.at(static_cast<std::size_t>(n)) = word; }
    std::uint16_t comFormat() const { return comFormat_; }
    void setComFormat(std::uint16_t word) { comFormat_ = word; }
    std::uint16_t status() const { return status_; }
    void setStatus(std::uint16_t word) { status_ = word; }
    int queriesAnswered() const { return answered_; }

    const Options& options() const { return options_; }
    Options& options() { return options_; }

private:
    std::vector<std::uint8_t> answer(const Frame& frame, std::uint16_t word);
    void restoreDefaults();

    Options options_;
    std::array<std::uint16_t, 13> regs_{};
    std::uint16_t comFormat_ = kDefaultComFormat;
    std::uint16_t status_ = 0;
    std::vector<Frame> frames_;
    std::vector<std::uint8_t> pending_;
    int answered_ = 0;
    int queries_ = 0;
};

} // namespace qvlk::sim
