/*
 * Sends text to a file or standard output and reads it back under a size limit, leaving the file
 * work to writeFileWhole and readFileWhole. The typed reason they give for a failure becomes a
 * sentence here that names the path. The same otherEnd goes to the call and to its message, so the
 * wait quoted is the wait asked for.
 */
#include "cli/files/file_output.h"

#include "platform/file_read.h"
#include "platform/file_replace.h"

namespace qvlk::cli {
namespace {

std::string waitText(std::chrono::milliseconds wait)
{
    // Nothing is rounded: 10000 gives "10 s", 1500 stays "1500 ms".
    return wait.count() % 1000 == 0 ? std::to_string(wait.count() / 1000) + " s" : std::to_string(wait.count()) + " ms";
}

std::string sizeText(std::size_t bytes)
{
    constexpr std::size_t kMiB = std::size_t{1024} * 1024;
    // Only exact multiples are shortened: 1048576 gives "1 MiB", 1048577 gives "1048577 bytes".
    return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

std::string writeFailureText(const std::string& path, const FileWriteFailure& failure,
                             std::chrono::milliseconds otherEnd)
{
    using Reason = FileWriteFailure::Reason;
    switch (failure.reason) {
    case Reason::FolderNotSynced: return "cannot sync the folder of " + path + ": " + failure.why;
    case Reason::NoReader:
        return "cannot write " + path + ": no program opened the FIFO to read it within " + waitText(otherEnd);
    case Reason::ReaderStalled: return "cannot write " + path + ": its reader took nothing for " + waitText(otherEnd);
    case Reason::PlantedLink:
        return "cannot write " + path + ": it is a link in the shared folder " + failure.folder +
               " that another user owns; not followed";
    // Has no wording of its own: the general message below passes on failure.why.
    case Reason::Refused: break;
    }
    return "cannot write " + path + ": " + failure.why;
}

std::string readFailureText(const std::string& path, const FileReadFailure& failure, std::size_t limit,
                            std::chrono::milliseconds otherEnd)
{
    using Reason = FileReadFailure::Reason;
    switch (failure.reason) {
    case Reason::TooLarge: return "cannot read " + path + ": larger than " + sizeText(limit);
    case Reason::NothingCame:
        return "cannot read " + path + ": nothing came from the FIFO within " + waitText(otherEnd);
    case Reason::Refused: break;
    }
    return "cannot read " + path + ": " + failure.why;
}

} // namespace

std::string writeFileText(const std::string& path, const std::string& text, std::ostream& standardOutput,
                          std::chrono::milliseconds otherEnd)
{
    if (path == kStandardStream) {
        standardOutput << text;
        standardOutput.flush();
        // Tested after the flush, since buffered text may fail only when it is pushed out.
        return standardOutput ? std::string() : "cannot write to standard output";
    }
    if (const auto failure = writeFileWhole(path, text, otherEnd))
        return writeFailureText(path, *failure, otherEnd);
    return {};
}

std::variant<std::string, ReadFailure> readFileText(const std::string& path, std::size_t limit,
                                                    std::chrono::milliseconds otherEnd)
{
    // Standard input takes the limit but no otherEnd.
    auto read = path == kStandardStream ? readStandardInput(limit) : readFileWhole(path, limit, otherEnd);
    if (const auto* failure = std::get_if<FileReadFailure>(&read))
        return ReadFailure{readFailureText(path, *failure, limit, otherEnd)};
    // The failure has returned above, so the variant holds the text, and being local it can be
    // moved from.
    return std::move(std::get<std::string>(read));
}

} // namespace qvlk::cli
