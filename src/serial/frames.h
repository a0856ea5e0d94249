#pragma once
// Command frames and the three exchange patterns built on the port operations.

#include "serial/link.h"
#include "serial/op_codes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qvlk {

// op, second byte, data bits 15..8, data bits 7..0.
Frame buildFrame(std::uint8_t opCode, std::uint8_t second, std::uint16_t data);

// Each pattern stops as soon as the line fails (link.lineFailed()): no further
// waits, no reply (the caller's text stays as it was; console query: nothing
// waiting). The two queries first throw away whatever was received before, so
// that a reply that came after its own collection is not taken for theirs.

// send: write the frame, then delayUnits busy-delay units.
void send(SerialLink& link, const Frame& frame, int delayUnits = 0);
// query: empty the receive queue, write the frame, then the reply reader on replyText.
void query(SerialLink& link, const Frame& frame, std::string& replyText);
// console query: empty the receive queue, write the frame, one delay unit, collect reply.
Collected consoleQuery(SerialLink& link, const Frame& frame);
// The query's waits, with the reply as collected (its length too) instead of
// a reply text that a short reply fills with zeros.
Collected queryReply(SerialLink& link, const Frame& frame);

// Why a reply gave no word, for callers that write what they read and so must
// not take a lost or cut reply for a word of 0.
enum class ReplyStop {
    None,       // the reply brought its word whole
    NoModule,   // the presence probe's whole reply read 0 (the settings read's own stop)
    NoReply,    // nothing came after the query
    ShortReply, // fewer than four bytes came
    LongReply,  // more than six bytes came (and were thrown away)
    LineFailed, // the line failed (SerialLink::lineFailed())
};
struct WholeReply {
    ReplyStop stop = ReplyStop::None;
    std::uint16_t word = 0; // when stop is None
    std::size_t length = 0; // the bytes a short reply brought
};
// queryReply, taking the word only from a reply that carries both its bytes.
WholeReply queryWhole(SerialLink& link, const Frame& frame);

// The main window's reading of a reply text: "$0" in front, hexadecimal, low
// 16 bits; an empty text is 0.
std::uint16_t mainReplyWord(const std::string& replyText);
// The control panel's reading: "$" alone in front, so an empty text throws
// ConversionError "'$' is not a valid integer value"; low 16 bits.
std::uint16_t panelReplyWord(const std::string& replyText);

// The pseudo-random series of the control panel's restore frame: state 0 at
// start, state = state * 134775813 + 1 (mod 2^32), draw = state * 10 / 2^32.
class RestoreDraws {
public:
    std::uint8_t next();

private:
    std::uint32_t state_ = 0;
};

} // namespace qvlk
