// The state the Windows device sets again at its close: what it found, but
// with DTR and RTS control disabled, so that neither line is raised.

#include "platform/line_at_close.h"

#include <gtest/gtest.h>

namespace qvlk {
namespace {

struct FoundControl {
    DWORD dtr;
    DWORD rts;
};

class StateAtClose : public ::testing::TestWithParam<FoundControl> {};

TEST_P(StateAtClose, DisablesDtrAndRtsAndKeepsTheRest)
{
    DCB found{};
    found.DCBlength = sizeof(DCB);
    found.BaudRate = CBR_115200;
    found.fBinary = 1;
    found.fParity = 1;
    found.fOutxCtsFlow = 1;
    found.fOutX = 1;
    found.fDtrControl = GetParam().dtr;
    found.fRtsControl = GetParam().rts;
    found.ByteSize = 7;
    found.Parity = EVENPARITY;
    found.StopBits = TWOSTOPBITS;
    found.XonChar = 0x11;
    found.XoffChar = 0x13;

    const DCB state = stateAtClose(found);
    EXPECT_EQ(state.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
    EXPECT_EQ(state.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
    EXPECT_EQ(state.BaudRate, found.BaudRate);
    EXPECT_EQ(state.fParity, found.fParity);
    EXPECT_EQ(state.fOutxCtsFlow, found.fOutxCtsFlow);
    EXPECT_EQ(state.fOutX, found.fOutX);
    EXPECT_EQ(state.ByteSize, found.ByteSize);
    EXPECT_EQ(state.Parity, found.Parity);
    EXPECT_EQ(state.StopBits, found.StopBits);
    EXPECT_EQ(state.XonChar, found.XonChar);
    EXPECT_EQ(state.XoffChar, found.XoffChar);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Found, StateAtClose, ::testing::Values(
    FoundControl{DTR_CONTROL_ENABLE,    RTS_CONTROL_ENABLE},
    FoundControl{DTR_CONTROL_HANDSHAKE, RTS_CONTROL_HANDSHAKE},
    FoundControl{DTR_CONTROL_ENABLE,    RTS_CONTROL_TOGGLE},
    FoundControl{DTR_CONTROL_DISABLE,   RTS_CONTROL_DISABLE}));
// clang-format on

} // namespace
} // namespace qvlk
