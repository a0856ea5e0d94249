#pragma once
// What the main window holds of the module's parameters besides its lists.

#include "serial/settings_exchange.h"
#include "setup/param_model.h"

#include <cstdint>
#include <string>

namespace qvlk {

struct ParameterState {
    std::uint16_t F = 0;       // frequency word
    BandRow band = bandRow(1); // copied from the band table before each use
    SettingsWords words;       // as last composed by Write
    std::string confirmPrefix;
    std::string confirmQuestion;
};

} // namespace qvlk
