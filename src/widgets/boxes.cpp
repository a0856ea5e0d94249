/*
 * Picks the boxes in force through one unowned pointer and shows a handler's std::exception as a
 * report; other exceptions pass through.
 */
#include "widgets/boxes.h"

#include <exception>

namespace qvlk {

namespace {
Boxes* replacementBoxes = nullptr;
}

Boxes& boxes() { return replacementBoxes ? *replacementBoxes : realBoxes(); }

void setBoxes(Boxes* replacement) { replacementBoxes = replacement; }

void runHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        boxes().errorReport(e.what());
    }
}

} // namespace qvlk
