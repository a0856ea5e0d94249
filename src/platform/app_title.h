#pragma once
// The application title: one process-wide text, apart from every window caption.
// It is the caption of the plain message box and of the default error report.

#include <string>

namespace qvlk {

const std::string& appTitle();
void setAppTitle(std::string title);

} // namespace qvlk
