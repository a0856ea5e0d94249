#include "platform/port_name.h"

#include "platform/conversions.h"

#include <cctype>
#include <cstdlib>

namespace qvlk {

namespace {

#ifndef _WIN32
const char* chosenName(int n)
{
    const std::string variable = "QVLK_COM" + intToText(n);
    const char* chosen = std::getenv(variable.c_str());
    return chosen && *chosen ? chosen : nullptr;
}
#endif

#ifdef _WIN32
constexpr const char* kSeparators = "\\/";
constexpr const char* kGlobCharacters = "*?";
#else
constexpr const char* kSeparators = "/";
constexpr const char* kGlobCharacters = "*?[";
#endif

} // namespace

std::string portDeviceName(int n)
{
#ifdef _WIN32
    return "COM" + intToText(n);
#else
    if (const char* chosen = chosenName(n))
        return chosen;
    // These devices count from 0: port 1 is /dev/ttyS0.
    return "/dev/ttyS" + intToText(n - 1);
#endif
}

bool portDeviceNameIsDefault(int n)
{
#ifdef _WIN32
    (void)n;
    return true;
#else
    return chosenName(n) == nullptr;
#endif
}

std::string portOpenName(const std::string& given)
{
#ifdef _WIN32
    // A drive letter's colon makes a path too ("C:ports").
    if (!given.empty() && given.find_first_of("\\/:") == std::string::npos)
        return "\\\\.\\" + given;
#endif
    return given;
}

std::string portShortName(const std::string& given)
{
    const std::size_t cut = given.find_last_of(kSeparators);
    return cut == std::string::npos ? given : given.substr(cut + 1);
}

bool portNameMatches(std::string_view pattern, std::string_view name)
{
    if (pattern.empty())
        return name.empty();
    // The star either matches nothing and is dropped, or takes one character and stays. "COM*"
    // against "COM12" takes "1", then "2", and ends with both texts empty, which is a match.
    if (pattern.front() == '*')
        return portNameMatches(pattern.substr(1), name) || (!name.empty() && portNameMatches(pattern, name.substr(1)));
    if (name.empty())
        return false;
    const bool same = pattern.front() == '?' || std::toupper(static_cast<unsigned char>(pattern.front())) ==
                                                    std::toupper(static_cast<unsigned char>(name.front()));
    return same && portNameMatches(pattern.substr(1), name.substr(1));
}

bool portNameIsGlob(std::string_view given) { return given.find_first_of(kGlobCharacters) != std::string_view::npos; }

} // namespace qvlk
