/*
 * Runs the chip exchanges over a serial link: the register image, the status, restoring defaults,
 * and the console's single commands. Each exchange first calls beginAction, which clears an
 * earlier line failure, so lineFailed afterwards speaks for this exchange alone. Panel reads turn
 * reply text into words and throw ConversionError when there is none; console reads hand back the
 * collected outcome instead.
 */
#include "chip/chip_exchange.h"

#include "platform/conversions.h"

#include <string>

namespace qvlk {

namespace {

// A failed line counts as no reply at all: the operator gets the report a
// silent module gives, whatever came before.
std::uint16_t panelWord(const SerialLink& link, std::string& replyText)
{
    if (link.lineFailed())
        replyText.clear();
    return panelReplyWord(replyText);
}

std::uint8_t low8(std::int32_t value) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFF); }

} // namespace

ChipImage readChipImage(SerialLink& link)
{
    link.beginAction();
    ChipImage image{};
    std::string reply; // one text for the whole read: a missing reply repeats the last
    for (int i = 0; i < kChipWordCount; ++i) {
        query(link, buildFrame(op::READ_REG, static_cast<std::uint8_t>(i), 0), reply);
        // Silence before the first reply throws here, and so does a line failing midway, so a
        // partly read image is not returned.
        image[static_cast<std::size_t>(i)] = panelWord(link, reply);
    }
    return image;
}

WholeChipRead readChipImageWhole(SerialLink& link)
{
    link.beginAction();
    WholeChipRead read;
    // On a stop, reg names the register that failed and image holds the words below it; after a
    // full read reg equals kChipWordCount.
    for (; read.reg < kChipWordCount; ++read.reg) {
        const WholeReply reply = queryWhole(link, buildFrame(op::READ_REG, static_cast<std::uint8_t>(read.reg), 0));
        if (reply.stop != ReplyStop::None) {
            read.stop = reply.stop;
            read.length = reply.length;
            return read;
        }
        read.image[static_cast<std::size_t>(read.reg)] = reply.word;
    }
    return read;
}

bool writeChipImage(SerialLink& link, const ChipImage& image)
{
    link.beginAction();
    for (int i = 0; i < kChipWordCount; ++i) {
        send(link, buildFrame(op::WRITE_REG, static_cast<std::uint8_t>(i), image[static_cast<std::size_t>(i)]), 1);
        // Registers already sent are not rolled back, and success means only that the line held:
        // no reply is read.
        if (link.lineFailed())
            return false;
    }
    return true;
}

std::uint8_t readChipStatus(SerialLink& link)
{
    link.beginAction();
    std::string reply;
    query(link, buildFrame(op::READ_STATUS, 0, 0), reply);
    return static_cast<std::uint8_t>(panelWord(link, reply) & 0xFF);
}

bool restoreChip(SerialLink& link, RestoreDraws& draws)
{
    link.beginAction();
    send(link, buildFrame(op::RESTORE_DEFAULTS, draws.next(), 0));
    return !link.lineFailed();
}

// The prefix makes the digits hexadecimal: 10 gives 16, FFFFFFFF gives -1.
std::int32_t consoleValue(std::string_view text) { return textToInt(std::string("$").append(text)); }

std::optional<std::int32_t> tryConsoleValue(std::string_view text)
{
    return tryTextToInt(std::string("$").append(text));
}

bool consoleWrite(SerialLink& link, std::uint8_t reg, std::int32_t value)
{
    link.beginAction();
    // Keeps the low 16 bits, so -1 goes out as FF FF.
    send(link, buildFrame(op::WRITE_REG, reg, static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFF)));
    return !link.lineFailed();
}

Collected consoleRead(SerialLink& link, std::uint8_t reg, std::int32_t value)
{
    link.beginAction();
    // Signed division, unlike the write: FFFFFFFF (-1) reads with 00 FF.
    const auto data = static_cast<std::uint16_t>(low8(value / 256) << 8 | low8(value % 256));
    // Division truncates toward zero: -257 splits into -1 and -1, sent as FF FF, where masking
    // would give FE FF.
    return consoleQuery(link, buildFrame(op::READ_REG, reg, data));
}

Collected consoleStatus(SerialLink& link)
{
    link.beginAction();
    return consoleQuery(link, buildFrame(op::READ_STATUS, 0, 0));
}

bool consoleRestore(SerialLink& link)
{
    link.beginAction();
    send(link, buildFrame(op::RESTORE_DEFAULTS, 0, 0));
    return !link.lineFailed();
}

} // namespace qvlk
