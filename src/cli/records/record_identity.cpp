#include "cli/records/record_identity.h"

#include "platform/host_name.h"

#include <array>
#include <cstdio>
#include <random>

namespace qvlk::cli {

std::string newRecordId()
{
    // random_device reads the system's random source; the ids of two stations must not meet.
    static thread_local std::random_device source;
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const unsigned value = source();
        for (std::size_t k = 0; k < 4; ++k)
            bytes[i + k] = static_cast<unsigned char>(value >> (8 * k));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // the RFC 4122 variant
    std::string text;
    char hex[3];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        text += hex;
    }
    return text;
}

const char* qvlkVersion() { return QVLK_VERSION; }

std::string hostStation()
{
    const std::string name = hostName();
    return name.empty() ? "station" : name;
}

} // namespace qvlk::cli
