#pragma once
// The text of qvlk --help: the commands as the command table lists them,
// then the options of every command and of each command that has its own,
// in the words of the system given (the one qvlk is built for, by default).

#include "cli/system_texts.h"

#include <string>

namespace qvlk::cli {

std::string usageText(System system = kThisSystem);

} // namespace qvlk::cli
