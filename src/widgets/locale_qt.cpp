/*
 * Answers with the override, kept in a function-local static shared by both functions, while that
 * is non-empty, and with the system locale's separator otherwise.
 */
#include "widgets/locale_qt.h"

#include <QLocale>

namespace qvlk {

namespace {
std::string& overrideStore()
{
    static std::string separator;
    return separator;
}
} // namespace

std::string decimalSeparator()
{
    if (!overrideStore().empty())
        return overrideStore();
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? std::string(".") : point.toStdString();
}

void setDecimalSeparatorOverride(const std::string& separator) { overrideStore() = separator; }

} // namespace qvlk
