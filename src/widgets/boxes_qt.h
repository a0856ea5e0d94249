#pragma once
// The real modal boxes, as Qt message boxes.

#include "widgets/boxes.h"

namespace qvlk {

class QtBoxes final : public Boxes {
public:
    void error(const std::string& text) override;
    bool confirm(const std::string& text) override;
    void message(const std::string& text) override;
    void errorReport(const std::string& message) override;
    void portMessage(const std::string& text) override;
};

} // namespace qvlk
