#pragma once
// The text of qvlk --help: the commands as the command table lists them,
// then the options of every command and of each command that has its own.

#include <string>

namespace qvlk::cli {

std::string usageText();

} // namespace qvlk::cli
