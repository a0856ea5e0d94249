#pragma once
// The transmitter chip's 13 command words; a command's position is its
// register number in READ_REG and WRITE_REG frames.

#include <array>
#include <string_view>

namespace qvlk {

inline constexpr std::array<std::string_view, 13> kChipCommands = {"CFG_HEAD", "CFG_SET",   "PWR_MAN",   "FREQ_SET",
                                                                   "RATE_SET", "POWER_SET", "LBD_TXSYN", "SLEEP_CMD",
                                                                   "PUSH_BTN", "WKT_CMD",   "TX_DATA",   "RD_STATUS",
                                                                   "PLL_SET"};

} // namespace qvlk
