/*
 * Cuts the incoming bytes into four-byte frames, runs each against the stored words and returns
 * the replies of one call joined in frame order. Queries go through answer(), where the options
 * and two running counters decide whether a reply is sent and how long it is. Writes and unknown
 * opcodes send nothing back, but their frames are recorded too.
 */
#include "sim/module_sim.h"

namespace qvlk::sim {

namespace {

constexpr std::uint8_t kFiller = 0x55;

} // namespace

ModuleSim::ModuleSim(Options options) : options_(options) { restoreDefaults(); }

// Leaves the status word, the counters and the recorded frames as they are.
void ModuleSim::restoreDefaults()
{
    regs_.fill(0);
    regs_[1] = kDefaultConfig;
    regs_[3] = kDefaultFrequency;
    regs_[5] = kDefaultBandwidth;
    regs_[9] = kDefaultDeviationPower;
    comFormat_ = kDefaultComFormat;
}

std::vector<std::uint8_t> ModuleSim::receive(std::span<const std::uint8_t> bytes)
{
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<std::uint8_t> out;
    std::size_t used = 0;
    for (; pending_.size() - used >= 4; used += 4) {
        const Frame frame{pending_[used], pending_[used + 1], pending_[used + 2], pending_[used + 3]};
        frames_.push_back(frame);
        const std::uint8_t second = frame[1];
        // High byte first: 0x80 and 0xD8 give 0x80D8.
        const auto data = static_cast<std::uint16_t>(frame[2] << 8 | frame[3]);
        std::vector<std::uint8_t> reply;
        switch (frame[0]) {
        case op::RESTORE_DEFAULTS: restoreDefaults(); break;
        case op::READ_STATUS: reply = answer(frame, status_); break;
        case op::READ_REG: {
            std::uint16_t word = second < regs_.size() ? regs_[second] : 0;
            // Only the answer changes; the stored register keeps its word.
            if (second == 1 && options_.zeroConfig)
                word = 0;
            reply = answer(frame, word);
            break;
        }
        case op::WRITE_REG:
            if (second < regs_.size())
                regs_[second] = data;
            break;
        case op::READ_COM_FORMAT: reply = answer(frame, comFormat_); break;
        case op::WRITE_COM_FORMAT: comFormat_ = data; break;
        default:
            // A real module ignores what it does not understand; so does this one.
            break;
        }
        out.insert(out.end(), reply.begin(), reply.end());
    }
    // Up to three bytes of an unfinished frame stay for the next call: of 6 pending bytes, 4 go
    // and 2 remain.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
    return out;
}

std::vector<std::uint8_t> ModuleSim::answer(const Frame& frame, std::uint16_t word)
{
    // Counted before the checks, so unanswered queries also move the count that loseReply is
    // compared with.
    ++queries_;
    if (options_.silent || queries_ == options_.loseReply)
        return {};
    if (options_.answerFirst >= 0 && answered_ >= options_.answerFirst)
        return {};
    ++answered_;
    std::vector<std::uint8_t> reply{
        frame[0], frame[1], static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word & 0xFF), 0x0D, 0x0A};
    // A negative length would turn into a huge size_t, so it is taken as 0.
    const auto length = static_cast<std::size_t>(options_.replyLength < 0 ? 0 : options_.replyLength);
    // Shorter answers test partial replies; longer ones flood the line past what the tool accepts.
    reply.resize(length, kFiller);
    return reply;
}

} // namespace qvlk::sim
