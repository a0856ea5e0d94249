/*
 * Runs one chip command on one port and records the outcome in a PortResult: a status and error on
 * failure, or the text, JSON and done message on success. Read and write take the chip's words
 * through readWhole, which accepts only complete replies, while status and restore go through
 * answered, which turns exceptions and line failures into results. A write reads first, changes
 * the requested fields, sends all 13 words, then reads again to verify. Each command returns at
 * the first step that fails, after the error has been set.
 */
#include "cli/chip_commands.h"

#include "chip/chip_exchange.h"
#include "chip/register_names.h"
#include "cli/chip_fields.h"
#include "cli/exit_status.h"
#include "cli/reply_stop.h"
#include "cli/report_text.h"
#include "cli/stop_signal.h"
#include "platform/conversions.h"

#include <optional>

namespace qvlk::cli {
namespace {

std::string noReplyMessage(const SerialLink& link)
{
    return "nothing answers: the chip's first register brought no reply" + waitedText(link.replyWindow()) +
           ". Check that the module is powered and connected to this port";
}

// The exchange gives false when the line failed. The panel's reads raise the
// conversion error of an empty reply; here that is a port without an answer,
// or a line that failed.
template <class Exchange>
bool answered(SerialLink& link, PortResult& result, Exchange exchange)
{
    // Stays false if the exchange throws. A conversion error alone does not tell a silent module
    // from a broken line, so the link's own state decides which of the two is reported.
    bool sent = false;
    try {
        sent = exchange();
    } catch (const ConversionError&) {
        result.status = link.lineFailed() ? kLineFailed : kNoModule;
        result.error = link.lineFailed() ? std::string(kLineFailedMessage) : noReplyMessage(link);
        return false;
    }
    // The link is asked again even when the exchange returned true, since a callback such as the
    // one in chipStatusCommand returns true whatever the line did.
    if (!sent || link.lineFailed()) {
        result.status = kLineFailed;
        result.error = kLineFailedMessage;
        return false;
    }
    return true;
}

// The chip's 13 words as it sent them, or nothing: a reply that was lost or
// cut is never taken for a word, to show or to write back.
std::optional<ChipImage> readWhole(SerialLink& link, PortResult& result, const std::string& before = {},
                                   const std::string& after = {})
{
    const WholeChipRead read = readChipImageWhole(link);
    if (read.stop == ReplyStop::None)
        return read.image;
    // Silence at register 0 is reported as a port where nothing answers. Silence at a later
    // register means earlier words did arrive, so the message names the query that stopped. The
    // before and after texts let the write command say whether anything had been sent by then.
    const std::string query = "the query of " + std::string(kChipCommands[static_cast<std::size_t>(read.reg)]) +
                              " (register " + intToText(read.reg) + ")";
    result.status = replyStopStatus(read.stop);
    result.error = before +
                   (read.stop == ReplyStop::NoReply && read.reg == 0
                        ? noReplyMessage(link)
                        : replyStopText(read.stop, read.length, query, link.replyWindow())) +
                   after;
    return std::nullopt;
}

void show(PortResult& result, const ChipImage& image)
{
    // Fills both the structured and the printed forms from one image, so they cannot disagree. It
    // leaves done alone, because the write command calls it before it knows whether verification
    // passed.
    const ChipFields fields = decodeChipImage(image);
    result.extra["chip"] = chipFieldsJson(fields);
    result.extra["chip_words"] = chipWordsJson(image);
    result.block = chipFieldsBlock(fields, image);
    result.line = chipFieldsLine(fields, image);
}

} // namespace

void chipReadCommand(const Job&, SerialLink& link, PortResult& result)
{
    const std::optional<ChipImage> image = readWhole(link, result);
    if (!image)
        return;
    show(result, *image);
    result.done = "chip read";
}

void chipWriteCommand(const Job& job, SerialLink& link, PortResult& result)
{
    const std::optional<ChipImage> found = readWhole(link, result, {}, "; nothing was written");
    if (!found)
        return;
    // Starting from the words just read keeps every field the request does not name. The fields
    // are decoded from this image, changed, and folded back into it, so afterwards image holds
    // exactly what is sent and what verification compares against.
    ChipImage image = *found;
    ChipFields fields = decodeChipImage(image);
    applyChipRequest(fields, job.chipRequest);
    if (const std::optional<ChipList> refused = rebuildChipWords(image, fields)) {
        // Never cut to the field's width: that would write another item.
        result.status = kUsage;
        result.error =
            "the " + chipListLabel(*refused) + " does not fit its field in the chip's words; nothing was written";
        return;
    }
    bool sent = false;
    {
        // The 13 words go out together or a signal waits for them.
        const StopHeld held(link.delay());
        sent = writeChipImage(link, image) && !link.lineFailed();
    }
    if (!sent) {
        // Some words may have gone out before the line failed.
        result.status = kLineFailed;
        result.error = writeCutText("qvlk chip read", "the chip");
        return;
    }
    // Set before the verifying read, so a result whose read then stops still says that the words
    // went out.
    result.written = "the chip's 13 words";
    const std::optional<ChipImage> read =
        readWhole(link, result,
                  "the chip's 13 words were written, but the read that verifies them stopped; the chip may or may "
                  "not hold them ('qvlk chip read' shows what it holds): ");
    if (!read)
        return;
    const ChipImage& after = *read;
    show(result, after);
    // chip_words, filled by show, is what the chip gave back; chip_written is what was sent. Both
    // are in place before the comparison, so a mismatch reports them too.
    result.extra["chip_written"] = chipWordsJson(image);
    std::vector<VerifiedWord> rebuilt;
    // Only the four rebuilt words are compared. The other nine were sent back as they were read,
    // and a difference in one of them does not fail the write.
    for (const int reg : kRebuiltChipWords) {
        const auto i = static_cast<std::size_t>(reg);
        rebuilt.push_back({std::string(kChipCommands[i]) + " (register " + intToText(reg) + ")", image[i], after[i]});
    }
    if (const std::string differences = mismatches(rebuilt); !differences.empty()) {
        result.status = kVerifyFailed;
        result.error = "verification failed: " + differences + ". The chip did not take the write; try again";
        return;
    }
    result.verified = true;
    result.done = "chip written and verified";
}

void chipStatusCommand(const Job&, SerialLink& link, PortResult& result)
{
    // Read only after answered returns true, when the callback has stored the reply byte here.
    std::uint8_t status = 0;
    if (!answered(link, result, [&] {
            status = readChipStatus(link);
            return true;
        }))
        return;
    nlohmann::ordered_json flags = nlohmann::ordered_json::object();
    std::vector<std::string_view> on;
    for (int i = 0; i < static_cast<int>(kStatusFlagNames.size()); ++i) {
        const std::string_view name = kStatusFlagNames[static_cast<std::size_t>(i)];
        flags[std::string(name)] = statusFlag(status, i);
        if (statusFlag(status, i))
            on.push_back(name);
    }
    result.extra["chip_status"] = statusText(status);
    result.extra["chip_flags"] = flags;
    result.line = "status " + statusText(status) + ", flags on: " + flagsOn(on);
    result.done = "chip status";
}

void chipRestoreCommand(const Job&, SerialLink& link, PortResult& result)
{
    // Each run starts the series afresh, as the panel does at start-up.
    RestoreDraws draws;
    // Success here means that the frame went out: restoreChip reads no reply, and no words are
    // read afterwards.
    if (!answered(link, result, [&] { return restoreChip(link, draws); }))
        return;
    result.done = "chip defaults restored";
}

} // namespace qvlk::cli
