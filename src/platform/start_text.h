#pragma once
// What a program with windows says outside its windows: the text a command
// line asks for before any window (help, version, a refusal), and lines for
// the log.

#include <string>

namespace qvlk {

// Elsewhere: standard output, or standard error for a refusal. Windows, where
// such a program has no console of its own: its standard handle when it was
// given one (redirected), else the console of the program that started it,
// else (started from Explorer) a message box.
void showStartText(const std::string& text, bool refusal);

// One line (without its end) on standard error; on Windows, where it is given
// one or the starting program has a console, else nowhere: the boxes say the
// rest.
void writeLogLine(const std::string& line);

} // namespace qvlk
