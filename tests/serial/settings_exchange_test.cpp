#include "serial/settings_exchange.h"

#include "platform/serial_device.h"
#include "sim/module_sim.h"
#include "sim/sim_device.h"

#ifndef _WIN32
#include "sim/pty_server.h"
#include "support/pulling_delay.h"
#include "support/scoped_env.h"

#include <thread>

#include <stdlib.h>
#include <unistd.h>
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

// ---------------------------------------------------------------- a line that fails

// The port opened by number, so that a failure can be followed by opening it
// again: the first device the opener hands out is the one told to fail; later
// ones are healthy, after `absentFor` opens that find no device.
class FailingLine : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(link_.openPort(1), OpenStatus::Opened); }

    SettingsWords held() const
    {
        return {module_->reg(1), module_->reg(3), module_->reg(9), module_->reg(5), module_->comFormat()};
    }

    std::shared_ptr<sim::ModuleSim> module_ = std::make_shared<sim::ModuleSim>();
    sim::SimDevice* first_ = nullptr;
    int opens_ = 0;
    int absentFor_ = 0;
    CountingDelay delay_;
    SerialLink link_{delay_, [this](const std::string&) {
                         OpenResult result;
                         if (++opens_ > 1 && absentFor_ > 0) {
                             --absentFor_;
                             result.status = OpenStatus::CannotOpen;
                             return result;
                         }
                         auto device = std::make_unique<sim::SimDevice>(module_);
                         if (opens_ == 1)
                             first_ = device.get();
                         result.status = OpenStatus::Opened;
                         result.device = std::move(device);
                         return result;
                     }};
};

using Op = sim::SimDevice::Operation;

struct Failure {
    const char* name;
    int action; // index into kActions
    Op operation;
    int nth;
    std::size_t framesReached; // frames the module got before the line went
    int units;                 // delay units spent before the action stopped
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class LineFailsMidAction : public FailingLine, public ::testing::WithParamInterface<Failure> {};

TEST_P(LineFailsMidAction, FailsAndTheNextReopens)
{
    const Failure& f = GetParam();
    first_->failAt(f.operation, f.nth);
    module_->clearFrames();

    EXPECT_FALSE(kActions[f.action].run(link_));
    EXPECT_EQ(module_->frames().size(), f.framesReached);
    EXPECT_EQ(delay_.count(), f.units);
    EXPECT_FALSE(link_.isOpen()) << "the failed device was not closed";
    EXPECT_EQ(opens_, 1);

    // The adapter is back: the next action finds it before it sends.
    module_->clearFrames();
    EXPECT_EQ(readSettings(link_), std::optional<SettingsWords>(held()));
    EXPECT_EQ(opens_, 2);
    EXPECT_EQ(module_->frames().size(), 5u);
    EXPECT_TRUE(link_.isOpen());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Faults, LineFailsMidAction,
    ::testing::Values(Failure{"WriteProbeNotTaken", 0, Op::Write, 1, 0, 0},
                      Failure{"WriteQueueUnaskable", 0, Op::BytesWaiting, 1, 1, 2},
                      Failure{"WriteFourthFrameNotTaken", 0, Op::Write, 4, 3, 5},
                      Failure{"ReadSecondQueueUnaskable", 1, Op::BytesWaiting, 2, 2, 4},
                      Failure{"ReadFourthReplyUnreadable", 1, Op::Read, 4, 4, 8},
                      Failure{"ReadThirdEmptyingFails", 1, Op::Discard, 3, 2, 4},
                      Failure{"ReadLastFrameNotTaken", 1, Op::Write, 5, 4, 8},
                      Failure{"DefaultRestoreNotTaken", 2, Op::Write, 2, 1, 3}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(FailingLine, PortStillAbsentIsAnActionWithoutModuleUntilItIsBack)
{
    first_->failAt(Op::Write, 1);
    absentFor_ = 1;
    EXPECT_FALSE(writeSettings(link_, kStartUpWords));

    delay_.reset();
    EXPECT_EQ(readSettings(link_), std::nullopt);
    EXPECT_EQ(opens_, 2);
    EXPECT_FALSE(link_.isOpen());
    EXPECT_TRUE(module_->frames().empty());
    EXPECT_EQ(delay_.count(), 2); // as for a module that does not answer

    EXPECT_TRUE(restoreDefaults(link_));
    EXPECT_EQ(opens_, 3);
}

TEST_F(FailingLine, HealthyLineIsNeverOpenedAgain)
{
    for (const Action& action : kActions)
        EXPECT_TRUE(action.run(link_)) << action.name;
    module_->options().silent = true;
    for (const Action& action : kActions)
        EXPECT_FALSE(action.run(link_)) << action.name;
    EXPECT_EQ(opens_, 1);
    EXPECT_TRUE(link_.isOpen());
}

// ---------------------------------------------------------------- a reply that came late

// A reply that arrived after its collection still waits in the queue.
const Bytes kLateConfigReply{0x12, 0x01, 0x80, 0xF3, 0x0D, 0x0A};

TEST_F(Exchange, WriteDoesNotGoAheadOnALateReplyLeftInTheQueue)
{
    connect({.silent = true});
    device_->inject(kLateConfigReply);
    EXPECT_FALSE(writeSettings(link_, kStartUpWords));
    EXPECT_EQ(module_->frames(), Frames{kProbe});
}

TEST_F(Exchange, ReadTakesNoLateReplyLeftInTheQueue)
{
    connect();
    device_->inject(kLateConfigReply);
    EXPECT_EQ(readSettings(link_), std::optional<SettingsWords>(kStartUpWords));
}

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

// A module that answers later than the tool collects: its reply must not be
// taken as the answer to the next action's probe.
TEST(ExchangeOnPty, LateReplyIsNotTakenByTheNextAction)
{
    constexpr auto kLate = std::chrono::milliseconds(200); // the queries collect after 40 ms
    sim::PtyServer server(sim::Options{.answerDelayMs = static_cast<int>(kLate.count())});
    server.withModule([](sim::ModuleSim& m) { m.setReg(1, 0x80F3); });
    OpenResult opened = openSerialDevice(server.start());
    ASSERT_EQ(opened.status, OpenStatus::Opened);
    ClockDelay delay;
    SerialLink link(delay);
    link.adopt(std::move(opened.device));
    const auto frames = [&] { return server.withModule([](sim::ModuleSim& m) { return m.frames().size(); }); };
    const auto landed = [&] { std::this_thread::sleep_for(kLate + std::chrono::milliseconds(150)); };

    EXPECT_EQ(readSettings(link), std::nullopt);
    landed();
    // Its own reply is late again: the probe has nothing, and nothing more is sent.
    EXPECT_FALSE(writeSettings(link, kStartUpWords));
    landed();
    EXPECT_EQ(frames(), 2u);
    EXPECT_EQ(server.withModule([](sim::ModuleSim& m) { return m.reg(1); }), 0x80F3);

    // The module answers in time again: the Read shows what it holds.
    server.withModule([](sim::ModuleSim& m) { m.options().answerDelayMs = 0; });
    EXPECT_EQ(readSettings(link), std::optional<SettingsWords>(SettingsWords{0x80F3, 0xA620, 0x9850, 0x94A0, 0x5300}));
}

// The adapter pulled out in the middle of an action, then put back, with the
// port reached through a fixed name as an operator would set it up.
struct Pull {
    const char* name;
    int action;
    int afterFrames;
};

void PrintTo(const Pull& p, std::ostream* os) { *os << p.name; }

class AdapterPulled : public ::testing::TestWithParam<Pull> {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/qvlk-pull-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override
    {
        ::unlink((dir_ + "/com1").c_str());
        ::rmdir(dir_.c_str());
    }
    std::string dir_;
};

TEST_P(AdapterPulled, FailsAndNextReadWorksOnceBack)
{
    const Pull& p = GetParam();
    sim::PtyServer server(sim::Options{.unplugAfter = p.afterFrames});
    server.withModule([](sim::ModuleSim& m) { m.setReg(9, 0x98A2); });
    const std::string name = dir_ + "/com1";
    server.setLink(name);
    server.start();
    test::ScopedEnv com1("QVLK_COM1", name);
    // A longer unit than the real 20 ms: the simulator's thread, just started
    // again on a new line, must answer within one unit even on a loaded machine.
    test::PullingDelay delay(server, p.afterFrames, std::chrono::milliseconds(60));
    SerialLink link(delay);
    ASSERT_EQ(link.openPort(1), OpenStatus::Opened);
    const auto frames = [&] { return server.withModule([](sim::ModuleSim& m) { return m.frames().size(); }); };

    EXPECT_FALSE(kActions[p.action].run(link));
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(server.serving());
    EXPECT_EQ(frames(), static_cast<std::size_t>(p.afterFrames));

    // Still out: as when no module answers.
    EXPECT_EQ(readSettings(link), std::nullopt);
    EXPECT_EQ(frames(), static_cast<std::size_t>(p.afterFrames));

    server.start();
    EXPECT_EQ(readSettings(link), std::optional<SettingsWords>(SettingsWords{0x80D8, 0xA620, 0x98A2, 0x94A0, 0x5300}));
    EXPECT_TRUE(link.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Actions, AdapterPulled,
                         ::testing::Values(Pull{"WriteAfterItsThirdFrame", 0, 3}, Pull{"ReadAfterItsSecondFrame", 1, 2},
                                           Pull{"DefaultAfterItsProbe", 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

#endif // _WIN32

} // namespace
} // namespace qvlk
