/*
 * Holds the title in a function-local static, constructed on first use, so initialisers of other
 * statics may call it.
 */
#include "platform/app_title.h"

#include <utility>

namespace qvlk {

namespace {
std::string& titleStore()
{
    static std::string title;
    return title;
}
} // namespace

const std::string& appTitle() { return titleStore(); }

void setAppTitle(std::string title) { titleStore() = std::move(title); }

} // namespace qvlk
