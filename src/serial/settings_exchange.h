#pragma once
// The main window's exchanges with the module: Write, Read and Default, each
// beginning with the presence probe (READ_REG register 1).

#include "serial/frames.h"
#include "serial/link.h"

#include <cstdint>
#include <optional>

namespace qvlk {

// The module's five settings words.
struct SettingsWords {
    std::uint16_t config = 0;         // register 1
    std::uint16_t frequency = 0;      // register 3
    std::uint16_t deviationPower = 0; // register 9
    std::uint16_t bandwidth = 0;      // register 5
    std::uint16_t comFormat = 0;      // communication format word
    friend bool operator==(const SettingsWords&, const SettingsWords&) = default;
};

// Each begins the action on the link (a port that a line failure closed is
// opened again first) and stops at once, with the same result as a failed
// probe, when the line fails on the way (SerialLink::lineFailed()).

// Probe; on a reply word of 0 returns false having sent nothing else. Otherwise
// one unit, then registers 1, 3, 9, 5 and the format word, one unit after each.
bool writeSettings(SerialLink& link, const SettingsWords& words);

// Probe (its word is the configuration word); nullopt on 0. Then queries of
// registers 3, 9, 5 and the format word; a missing reply reads as 0, a failed
// line gives nullopt.
std::optional<SettingsWords> readSettings(SerialLink& link);

// Probe; false on 0. Otherwise one unit, RESTORE_DEFAULTS 10 00 00 00, one unit.
bool restoreDefaults(SerialLink& link);

// The Read's frames for a caller that writes what it read and so must not
// take a lost or short reply for a 0: each reply must bring the two bytes of
// its word, and the first query that does not ends the read.
struct WholeRead {
    using Stop = ReplyStop;
    Stop stop = Stop::None;
    int query = 0;          // the query that stopped the read: 0 the probe, then registers 3, 9, 5, the format word
    std::size_t length = 0; // the bytes a short reply brought
    SettingsWords words;
};
WholeRead readSettingsWhole(SerialLink& link);

// The Default's frames for a caller that says what happened: the probe taken
// as readSettingsWhole takes it (a reply that is lost, cut or too long stops
// it, as a word of 0 does), then one unit, RESTORE_DEFAULTS, one unit.
struct WholeDefault {
    ReplyStop probe = ReplyStop::None; // why the probe stopped the Default (NoModule: it read 0)
    std::size_t length = 0;            // the bytes a short reply brought
    bool restoreSent = false;          // the line took the restore frame
};
WholeDefault restoreDefaultsWhole(SerialLink& link);

// The Write's frames after its probe: one unit, then registers 1, 3, 9, 5 and
// the format word, one unit after each. For a caller whose read has just
// probed, in the same action. False when the line failed on the way.
bool sendSettingsWords(SerialLink& link, const SettingsWords& words);

} // namespace qvlk

namespace qvlk {

// The presence probe alone, as an action of its own: the configuration word it
// reads, 0 when no module answers. Nothing else is sent.
std::uint16_t probeModule(SerialLink& link);

} // namespace qvlk
