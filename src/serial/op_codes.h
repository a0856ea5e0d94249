#pragma once
// Kept apart from frames.h because the simulator speaks the same frames without the link.

#include <array>
#include <cstdint>

namespace qvlk {

using Frame = std::array<std::uint8_t, 4>;

namespace op {
inline constexpr std::uint8_t RESTORE_DEFAULTS = 0x10;
inline constexpr std::uint8_t READ_STATUS = 0x11;
inline constexpr std::uint8_t READ_REG = 0x12;
inline constexpr std::uint8_t WRITE_REG = 0x13;
inline constexpr std::uint8_t READ_COM_FORMAT = 0x15;
inline constexpr std::uint8_t WRITE_COM_FORMAT = 0x16;
} // namespace op

} // namespace qvlk
