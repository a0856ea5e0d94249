#include "cli/files/file_output.h"

#include "platform/file_read.h"
#include "platform/file_replace.h"

namespace qvlk::cli {

// Windows has no FIFO to wait for: a named pipe with no program serving it
// fails to open at once.
std::string writeFileText(const std::string& path, const std::string& text, std::ostream& standardOutput,
                          std::chrono::milliseconds /*otherEnd*/)
{
    if (path == kStandardStream) {
        standardOutput << text;
        standardOutput.flush();
        return standardOutput ? std::string() : "cannot write to standard output";
    }
    return writeFileWhole(path, text);
}

std::variant<std::string, ReadFailure> readFileText(const std::string& path, std::size_t limit,
                                                    std::chrono::milliseconds /*otherEnd*/)
{
    auto read = readFileWhole(path, limit);
    if (auto* failure = std::get_if<FileReadFailure>(&read))
        return ReadFailure{std::move(failure->message)};
    return std::move(std::get<std::string>(read));
}

} // namespace qvlk::cli
