#pragma once
// Boxes that record what would have been shown and answer questions from a
// queue, so window tests run without modal dialogs.

#include "widgets/boxes.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace qvlk::test {

struct ShownBox {
    enum Kind { Error, Confirm, Message, ErrorReport, Port };
    Kind kind;
    std::string text;
    bool operator==(const ShownBox&) const = default;
};

class RecordingBoxes final : public Boxes {
public:
    RecordingBoxes() { setBoxes(this); }
    ~RecordingBoxes() override { setBoxes(nullptr); }

    void error(const std::string& text) override { record({ShownBox::Error, text}); }
    bool confirm(const std::string& text) override
    {
        record({ShownBox::Confirm, text});
        if (answers.empty()) {
            ++unanswered;
            return false;
        }
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void message(const std::string& text) override { record({ShownBox::Message, text}); }
    void errorReport(const std::string& message) override { record({ShownBox::ErrorReport, message}); }
    void portMessage(const std::string& text) override { record({ShownBox::Port, text}); }

    std::vector<ShownBox> shown;
    std::deque<bool> answers;                    // next answers of confirm(): true is Yes
    int unanswered = 0;                          // confirm() calls with no answer queued
    std::function<void(const ShownBox&)> onShow; // runs while the box would be up

private:
    void record(const ShownBox& box)
    {
        shown.push_back(box);
        if (onShow)
            onShow(box);
    }
};

} // namespace qvlk::test
