#include "serial/frames.h"

#include "platform/conversions.h"

namespace qvlk {

Frame buildFrame(std::uint8_t opCode, std::uint8_t second, std::uint16_t data)
{
    return {opCode, second, static_cast<std::uint8_t>(data >> 8), static_cast<std::uint8_t>(data & 0xFF)};
}

void send(SerialLink& link, const Frame& frame, int delayUnits)
{
    link.writeFrame(frame);
    // A failed line ends the action: there is nothing left to wait for.
    for (int i = 0; i < delayUnits && !link.lineFailed(); ++i)
        link.delayUnit();
}

void query(SerialLink& link, const Frame& frame, std::string& replyText)
{
    link.discardReceived();
    link.writeFrame(frame);
    if (link.lineFailed())
        return;
    // The reader does its own two delay units. Without a reply it leaves replyText alone, so text
    // from an earlier query would survive.
    link.replyReader(replyText);
}

Collected consoleQuery(SerialLink& link, const Frame& frame)
{
    link.discardReceived();
    link.writeFrame(frame);
    if (link.lineFailed())
        return {};
    link.delayUnit();
    Collected collected = link.collectReply();
    // Also an overflow whose discard failed: the line is gone, nothing came.
    return link.lineFailed() ? Collected{} : collected;
}

Collected queryReply(SerialLink& link, const Frame& frame)
{
    link.discardReceived();
    link.writeFrame(frame);
    if (link.lineFailed())
        return {};
    for (int i = 0; i < SerialLink::kReplyReaderUnits; ++i)
        link.delayUnit();
    Collected collected = link.collectReply();
    return link.lineFailed() ? Collected{} : collected;
}

WholeReply queryWhole(SerialLink& link, const Frame& frame)
{
    const Collected reply = queryReply(link, frame);
    // Tested before the outcome, because a failed line also comes back as NothingWaiting and would
    // pass for NoReply.
    if (link.lineFailed())
        return {ReplyStop::LineFailed};
    if (reply.outcome == Outcome::NothingWaiting)
        return {ReplyStop::NoReply};
    if (reply.outcome == Outcome::Overflow)
        return {ReplyStop::LongReply};
    // The word sits in the third and fourth bytes; a three-byte reply ending in 0x12 would
    // otherwise read as 0x1200.
    if (reply.length < 4)
        return {ReplyStop::ShortReply, 0, reply.length};
    return {ReplyStop::None, mainReplyWord(reply.text), reply.length};
}

namespace {
std::uint16_t low16(std::int32_t value)
{
    // Unsigned conversion wraps negatives, so -1 gives 0xFFFF.
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFF);
}
} // namespace

std::uint16_t mainReplyWord(const std::string& replyText)
{
    // The leading zero digit is what makes an empty reply read as 0.
    return low16(textToInt("$0" + replyText));
}

std::uint16_t panelReplyWord(const std::string& replyText) { return low16(textToInt("$" + replyText)); }

std::uint8_t RestoreDraws::next()
{
    state_ = state_ * 134775813u + 1u;
    // The 64-bit product keeps the high half, which scales the state to 0..9.
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>(state_) * 10u) >> 32);
}

} // namespace qvlk
