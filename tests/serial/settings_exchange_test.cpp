#include "serial/settings_exchange.h"

#include "platform/serial_device.h"
#include "sim/module_sim.h"
#include "sim/sim_device.h"

#ifndef _WIN32
#include "sim/pty_server.h"
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace qvlk {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Frames = std::vector<sim::Frame>;

const SettingsWords kStartUpWords{0x80D8, 0xA620, 0x9850, 0x94A0, 0x5300};
const sim::Frame kProbe{0x12, 0x01, 0x00, 0x00};

// Notes at every delay unit how many frames the module had received by then,
// so a test sees where the waits stand between the frames, not just how many.
class PacedDelay final : public Delay {
public:
    void unit() override { framesAtUnits_.push_back(module ? module->frames().size() : 0); }
    int count() const { return static_cast<int>(framesAtUnits_.size()); }
    void reset() { framesAtUnits_.clear(); }
    const std::vector<std::size_t>& framesAtUnits() const { return framesAtUnits_; }

    std::shared_ptr<sim::ModuleSim> module;

private:
    std::vector<std::size_t> framesAtUnits_;
};

using Pacing = std::vector<std::size_t>;

class Exchange : public ::testing::Test {
protected:
    void connect(sim::Options options = {})
    {
        module_ = std::make_shared<sim::ModuleSim>(options);
        delay_.module = module_;
        auto device = std::make_unique<sim::SimDevice>(module_);
        device_ = device.get();
        link_.adopt(std::move(device));
    }

    std::shared_ptr<sim::ModuleSim> module_;
    sim::SimDevice* device_ = nullptr;
    PacedDelay delay_;
    SerialLink link_{delay_};
};

TEST_F(Exchange, WriteSendsTheFiveWordsInOrderAfterTheProbe)
{
    connect();
    EXPECT_TRUE(writeSettings(link_, kStartUpWords));
    const Bytes expected{0x12, 0x01, 0x00, 0x00, 0x13, 0x01, 0x80, 0xD8, 0x13, 0x03, 0xA6, 0x20,
                         0x13, 0x09, 0x98, 0x50, 0x13, 0x05, 0x94, 0xA0, 0x16, 0x00, 0x53, 0x00};
    EXPECT_EQ(device_->written(), expected);
    // Two units inside the probe's query, one before the first write, one after each write.
    EXPECT_EQ(delay_.framesAtUnits(), (Pacing{1, 1, 1, 2, 3, 4, 5, 6}));
}

TEST_F(Exchange, WriteStoresEachWordWhereItBelongs)
{
    connect();
    const SettingsWords words{0x80F3, 0x0123, 0x98A2, 0x9440, 0x2100};
    ASSERT_TRUE(writeSettings(link_, words));
    EXPECT_EQ(module_->reg(1), words.config);
    EXPECT_EQ(module_->reg(3), words.frequency);
    EXPECT_EQ(module_->reg(9), words.deviationPower);
    EXPECT_EQ(module_->reg(5), words.bandwidth);
    EXPECT_EQ(module_->comFormat(), words.comFormat);
}

TEST_F(Exchange, ReadQueriesFiveTimesAndReturnsTheWords)
{
    connect();
    const SettingsWords held{0x80F3, 0x0620, 0x98A2, 0x9440, 0x2100};
    module_->setReg(1, held.config);
    module_->setReg(3, held.frequency);
    module_->setReg(9, held.deviationPower);
    module_->setReg(5, held.bandwidth);
    module_->setComFormat(held.comFormat);

    EXPECT_EQ(readSettings(link_), std::optional<SettingsWords>(held));
    EXPECT_EQ(module_->frames(), (Frames{kProbe,
                                         {0x12, 0x03, 0x00, 0x00},
                                         {0x12, 0x09, 0x00, 0x00},
                                         {0x12, 0x05, 0x00, 0x00},
                                         {0x15, 0x05, 0x00, 0x00}}));
    EXPECT_EQ(delay_.framesAtUnits(), (Pacing{1, 1, 2, 2, 3, 3, 4, 4, 5, 5}));
}

TEST_F(Exchange, ReadFromAModuleAnsweringOnlyTheProbeGivesZeros)
{
    connect({.answerFirst = 1});
    const auto words = readSettings(link_);
    ASSERT_TRUE(words.has_value());
    EXPECT_EQ(*words, (SettingsWords{kStartUpWords.config, 0, 0, 0, 0}));
    EXPECT_EQ(module_->frames().size(), 5u);
    EXPECT_EQ(delay_.count(), 10);
}

TEST_F(Exchange, DefaultProbesThenRestores)
{
    connect();
    module_->setReg(3, 0x0000);
    EXPECT_TRUE(restoreDefaults(link_));
    EXPECT_EQ(module_->frames(), (Frames{kProbe, {0x10, 0x00, 0x00, 0x00}}));
    EXPECT_EQ(module_->reg(3), kStartUpWords.frequency);
    // One unit before the restore frame and one after it.
    EXPECT_EQ(delay_.framesAtUnits(), (Pacing{1, 1, 1, 2}));
}

// Each action run on its own, reporting whether it went past the probe.
struct Action {
    const char* name;
    std::function<bool(SerialLink&)> run;
};

const Action kActions[] = {
    {"Write", [](SerialLink& link) { return writeSettings(link, kStartUpWords); }},
    {"Read", [](SerialLink& link) { return readSettings(link).has_value(); }},
    {"Default", [](SerialLink& link) { return restoreDefaults(link); }},
};

struct Absent {
    const char* name;
    sim::Options options;
};

void PrintTo(const Absent& c, std::ostream* os) { *os << c.name; }

class FailedProbe : public Exchange, public ::testing::WithParamInterface<Absent> {};

TEST_P(FailedProbe, StopsEveryActionAfterItsFirstFrame)
{
    for (const Action& action : kActions) {
        SCOPED_TRACE(action.name);
        connect(GetParam().options);
        delay_.reset();
        EXPECT_FALSE(action.run(link_));
        EXPECT_EQ(module_->frames(), Frames{kProbe});
        EXPECT_EQ(delay_.count(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, FailedProbe,
                         ::testing::Values(Absent{"ZeroConfig", {.zeroConfig = true}},
                                           Absent{"Silent", {.silent = true}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExchangeWithoutPort, EveryActionFailsAtTheProbe)
{
    CountingDelay delay;
    SerialLink link(delay);
    for (const Action& action : kActions) {
        SCOPED_TRACE(action.name);
        EXPECT_FALSE(action.run(link));
    }
}

#ifndef _WIN32

// The real 20 ms units against a module behind a pseudo-terminal: the two units
// of each query must be long enough for frame and answer to cross the line.
TEST(ExchangeOnPty, WriteThenReadWithRealDelays)
{
    sim::PtyServer server;
    const std::string path = server.start();
    OpenResult opened = openSerialDevice(path);
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    ClockDelay delay;
    SerialLink link(delay);
    link.adopt(std::move(opened.device));

    const SettingsWords words{0x80F3, 0x0620, 0x98A2, 0x9440, 0x2100};
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(writeSettings(link, words));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 8 * ClockDelay::kUnit);

    EXPECT_EQ(readSettings(link), std::optional<SettingsWords>(words));
    EXPECT_TRUE(restoreDefaults(link));
    EXPECT_EQ(readSettings(link), std::optional<SettingsWords>(kStartUpWords));

    server.withModule([](sim::ModuleSim& module) {
        ASSERT_EQ(module.frames().size(), 6u + 5u + 2u + 5u);
        EXPECT_EQ(module.frames()[5], (sim::Frame{0x16, 0x00, 0x21, 0x00}));
        EXPECT_EQ(module.frames()[12], (sim::Frame{0x10, 0x00, 0x00, 0x00}));
    });
}

#endif // _WIN32

} // namespace
} // namespace qvlk
