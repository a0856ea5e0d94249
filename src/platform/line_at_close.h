#pragma once
// What closing a serial device gives back to the port: the line settings it
// was found with, except that DTR and RTS, held inactive for the whole run,
// are never raised, neither at the close nor after it. Kept apart from the
// device so that it can be tested without one.

#ifdef _WIN32
#include "platform/windows_api.h"
#else
#include <optional>
#endif

namespace qvlk {

#ifdef _WIN32
// The state found at opening, to be set again at the close, with DTR and RTS
// control disabled: a control found enabled, handshaking or toggling would
// raise a line as soon as it is set.
DCB stateAtClose(const DCB& found);
#else
// The modem lines the close drops (TIOCMBIC), as TIOCM_* bits; it raises
// none. found: what TIOCMGET gave after opening, none where the device has no
// modem lines (a pseudo-terminal). Opening raises DTR and RTS on Linux before
// they can be read, so what was found cannot tell what the port held before.
int modemLinesDroppedAtClose(std::optional<int> found);
#endif

} // namespace qvlk
