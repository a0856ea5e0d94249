#pragma once
// The modal boxes through which every failure and question reaches the operator.
// The window code calls boxes(); the real ones are Qt message boxes, tests put
// a recorder in their place (setBoxes) and answer the questions themselves.

#include <functional>
#include <string>

namespace qvlk {

class Boxes {
public:
    virtual ~Boxes() = default;
    // Caption "Error", error icon, one "OK".
    virtual void error(const std::string& text) = 0;
    // Caption "Confirm", question icon, "&Yes" and "&No"; Enter is Yes, Esc is No.
    // True only for Yes; closing the box is not yes.
    virtual bool confirm(const std::string& text) = 0;
    // The application title as caption, no icon, one "OK".
    virtual void message(const std::string& text) = 0;
    // The default error report: application title, error icon, one "OK", the
    // message made by errorReportText.
    virtual void errorReport(const std::string& message) = 0;
    // The serial port messages at start-up: no owner, empty title, no icon, one "OK".
    virtual void portMessage(const std::string& text) = 0;
};

Boxes& boxes();
// Replaces the boxes in force; nullptr returns to the real ones. The caller
// keeps ownership.
void setBoxes(Boxes* replacement);
// The real boxes; provided by the widget layer.
Boxes& realBoxes();

// Runs an event handler; an error it raises and does not catch ends it there
// and is shown by the default error report.
void runHandler(const std::function<void()>& handler);

} // namespace qvlk
