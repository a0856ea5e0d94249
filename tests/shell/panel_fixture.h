#pragma once
// The main window and the chip control panel on one in-memory module, the panel
// handed to the main window as start-up does, with a fresh generator.

#include "console/tform3_qt.h"
#include "serial/frames.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QTest>

namespace qvlk::test {

struct PanelOnSim : WindowOnSim {
    explicit PanelOnSim(sim::Options options = {}) : WindowOnSim(options), panel(link, draws)
    {
        form.attachWindows(nullptr, &panel);
    }
    ~PanelOnSim() { panel.hide(); }

    // Shows the panel (which reads) and forgets what the read cost.
    void showPanel()
    {
        panel.show();
        forget();
    }
    void forget()
    {
        delay.reset();
        module->clearFrames();
        boxes.shown.clear();
    }
    void hold(const ChipImage& words)
    {
        for (int i = 0; i < kChipWordCount; ++i)
            module->setReg(i, words[static_cast<std::size_t>(i)]);
    }
    ChipImage held() const
    {
        ChipImage words{};
        for (int i = 0; i < kChipWordCount; ++i)
            words[static_cast<std::size_t>(i)] = module->reg(i);
        return words;
    }

    RestoreDraws draws;
    TForm3 panel;
};

inline std::vector<sim::Frame> readAllFrames()
{
    std::vector<sim::Frame> frames;
    for (std::uint8_t i = 0; i < kChipWordCount; ++i)
        frames.push_back({0x12, i, 0x00, 0x00});
    return frames;
}

} // namespace qvlk::test
