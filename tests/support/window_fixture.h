#pragma once
// A main window on an in-memory module: the link counts delay units and its
// port opens onto a SimDevice, so every frame the window sends can be checked.

#include "serial/delay.h"
#include "serial/link.h"
#include "shell/tform1_qt.h"
#include "sim/module_sim.h"
#include "sim/sim_device.h"
#include "support/recording_boxes.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <vector>

namespace qvlk::test {

struct WindowOnSim {
    explicit WindowOnSim(sim::Options options = {})
        : module(std::make_shared<sim::ModuleSim>(options)),
          link(delay,
               [this](const std::string&) {
                   OpenResult result;
                   result.status = OpenStatus::Opened;
                   result.device = std::make_unique<sim::SimDevice>(module);
                   return result;
               }),
          form(link)
    {
        module->clearFrames();
    }

    // Shows the window as start-up does and forgets what that cost.
    void show()
    {
        form.show();
        delay.reset();
        module->clearFrames();
    }

    // Shown and made the active window, so that focus and keys behave as on a desktop.
    [[nodiscard]] bool showActive()
    {
        show();
        QApplication::setActiveWindow(&form);
        return QTest::qWaitForWindowActive(&form);
    }

    std::vector<sim::Frame> frames() const { return module->frames(); }

    RecordingBoxes boxes;
    CountingDelay delay;
    std::shared_ptr<sim::ModuleSim> module;
    SerialLink link;
    TForm1 form;
};

inline sim::Frame frame(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) { return {a, b, c, d}; }

} // namespace qvlk::test
