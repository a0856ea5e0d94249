/*
 * Walks both names in step, comparing digit runs as text instead of converting them, so a run of
 * any length compares without overflow.
 */
#include "platform/natural_order.h"

namespace qvlk {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t digitsEnd(std::string_view text, std::size_t from)
{
    while (from < text.size() && isDigit(text[from]))
        ++from;
    return from;
}

} // namespace

bool naturalLess(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const std::size_t ei = digitsEnd(a, i), ej = digitsEnd(b, j);
            const std::string_view na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
            if (na.size() != nb.size())
                return na.size() < nb.size();
            // At equal length, text order is numeric order: "10" before "12".
            if (na != nb)
                return na < nb;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    // The name with less left sorts first, "COM" before "COM1"; equal names give false.
    return a.size() - i < b.size() - j;
}

} // namespace qvlk
