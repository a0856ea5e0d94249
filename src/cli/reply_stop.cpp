/*
 * Words a reply that did not come whole: replyStopStatus gives the exit status, replyStopText the
 * message, and writeCutText the message for a line that failed during a write.
 */
#include "cli/reply_stop.h"

#include "cli/exit_status.h"

namespace qvlk::cli {

int replyStopStatus(ReplyStop stop)
{
    switch (stop) {
    case ReplyStop::None: return kOk;
    case ReplyStop::LineFailed: return kLineFailed;
    case ReplyStop::NoModule:
    case ReplyStop::NoReply:
    case ReplyStop::ShortReply:
    case ReplyStop::LongReply: break;
    }
    return kNoModule;
}

// Begins with a blank, so that it can follow the query directly.
std::string waitedText(std::chrono::milliseconds window) { return " within " + std::to_string(window.count()) + " ms"; }

std::string replyStopText(ReplyStop stop, std::size_t length, const std::string& query,
                          std::chrono::milliseconds window)
{
    // No default label, so a compiler can warn of a ReplyStop without a case. None and NoModule
    // give an empty text; length matters to ShortReply alone and window to NoReply alone.
    switch (stop) {
    case ReplyStop::None:
    case ReplyStop::NoModule: break;
    case ReplyStop::LineFailed: return kLineFailedMessage;
    case ReplyStop::NoReply: return "no reply to " + query + waitedText(window);
    case ReplyStop::ShortReply:
        return "a reply of " + std::to_string(length) + (length == 1 ? " byte" : " bytes") +
               ", too short to carry its word, to " + query;
    case ReplyStop::LongReply: return "a reply longer than six bytes to " + query;
    }
    return {};
}

std::string writeCutText(const std::string& readCommand, const std::string& holder)
{
    return std::string(kLineFailedMessage) + "; the write may have been taken in part: run '" + readCommand +
           "' to see what " + holder + " holds";
}

} // namespace qvlk::cli
