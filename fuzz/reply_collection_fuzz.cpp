// Reply collection from arbitrary byte streams. The input scripts a line: what
// arrives in the receive queue after each frame (any number of any bytes),
// when the line fails, and which operation the tool runs next (collect reply,
// reply reader, console query, query, the settings and chip exchanges, a new
// action). Whatever the line does: every frame has four bytes, no collection
// reads more than six bytes, an overflow leaves the queue empty, a reply text
// is the third and fourth byte waiting, a query's reply is only what came
// after its frame, a failed line closes the device and no exchange on it
// reports success.

#include "chip/chip_exchange.h"
#include "fuzz_check.h"
#include "platform/conversions.h"
#include "serial/frames.h"
#include "serial/link.h"
#include "serial/settings_exchange.h"

#include <deque>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <vector>

using namespace qvlk;

namespace {

// The line as the script has it; outlives the devices the link opens on it.
struct Line {
    explicit Line(FuzzedDataProvider& script) : script(script) {}
    FuzzedDataProvider& script;
    std::deque<std::uint8_t> queue;
    int openDevices = 0;
    bool failing = false;      // the current device is gone; every operation fails
    std::size_t readSince = 0; // bytes read since the last queue count
    int frames = 0;
    std::vector<std::uint8_t> arrived; // what came after the last frame written

    // The script's answer to a frame: bytes arriving, sometimes a failure.
    void afterFrame()
    {
        const std::uint8_t how = script.ConsumeIntegral<std::uint8_t>();
        if (how == 0xFF)
            failing = true;
        const std::size_t count = how < 0xF0 ? how % 8 : script.ConsumeIntegralInRange<std::size_t>(0, 64);
        arrived = script.ConsumeBytes<std::uint8_t>(count);
        queue.insert(queue.end(), arrived.begin(), arrived.end());
    }
};

class ScriptedDevice final : public SerialDevice {
public:
    explicit ScriptedDevice(Line& line) : line_(line) { ++line_.openDevices; }
    ~ScriptedDevice() override { --line_.openDevices; }

    bool write(std::span<const std::uint8_t> bytes) override
    {
        FUZZ_CHECK(bytes.size() == 4, "a frame of " + intToText(static_cast<std::int64_t>(bytes.size())) + " bytes");
        if (line_.failing)
            return false;
        ++line_.frames;
        line_.afterFrame();
        return !line_.failing;
    }
    std::optional<std::size_t> bytesWaiting() override
    {
        line_.readSince = 0;
        if (line_.failing)
            return std::nullopt;
        return line_.queue.size();
    }
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override
    {
        FUZZ_CHECK(buffer.size() <= 6, "a read of " + intToText(static_cast<std::int64_t>(buffer.size())));
        if (line_.failing)
            return std::nullopt;
        const std::size_t n = std::min(buffer.size(), line_.queue.size());
        for (std::size_t i = 0; i < n; ++i) {
            buffer[i] = line_.queue.front();
            line_.queue.pop_front();
        }
        line_.readSince += n;
        FUZZ_CHECK(line_.readSince <= 6, "more than six bytes read in one collection");
        return n;
    }
    bool discardInput() override
    {
        if (line_.failing)
            return false;
        line_.queue.clear();
        return true;
    }

private:
    Line& line_;
};

template <class Bytes>
std::string expectedText(const Bytes& queue)
{
    const auto at = [&](std::size_t i) { return i < queue.size() ? queue[i] : std::uint8_t{0}; };
    return hexText(at(2), 2) + hexText(at(3), 2);
}

// One collection with its outcome checked against the queue it found.
void checkedCollect(SerialLink& link, Line& line)
{
    const bool open = link.isOpen();
    const std::deque<std::uint8_t> before = line.queue;
    const bool failing = line.failing;
    const Collected c = link.collectReply();
    if (!open || failing) {
        FUZZ_CHECK(c.outcome == Outcome::NothingWaiting, "outcome on a closed or failed line");
        if (failing && open)
            FUZZ_CHECK(link.lineFailed() && !link.isOpen() && line.openDevices == 0, "failed line left open");
        return;
    }
    if (before.empty()) {
        FUZZ_CHECK(c.outcome == Outcome::NothingWaiting, "a reply from an empty queue");
    } else if (before.size() > 6) {
        FUZZ_CHECK(c.outcome == Outcome::Overflow,
                   "no overflow for " + intToText(static_cast<std::int64_t>(before.size())));
        FUZZ_CHECK(line.queue.empty(), "queue not empty after overflow");
    } else {
        FUZZ_CHECK(c.outcome == Outcome::Reply, "no reply");
        FUZZ_CHECK(c.text == expectedText(before), c.text + " for " + expectedText(before));
        FUZZ_CHECK(line.queue.empty(), "bytes left behind by a reply");
    }
}

// The reply reader: two units, and the reply when one waits whole.
void checkedReplyReader(SerialLink& link, Line& line, const CountingDelay& delay, int unitsBefore)
{
    std::string text = "untouched";
    const std::deque<std::uint8_t> before = line.queue;
    const bool replied = link.isOpen() && !line.failing && !before.empty() && before.size() <= 6;
    link.replyReader(text);
    FUZZ_CHECK(delay.count() == unitsBefore + 2, "reply reader units");
    FUZZ_CHECK(replied ? text == expectedText(before) : text == "untouched", text);
}

void checkedConsoleQuery(SerialLink& link, Line& line, const CountingDelay& delay, int unitsBefore, const Frame& frame)
{
    // Only what the module sent after this frame is its reply: bytes
    // waiting from before are thrown away first.
    const bool wasOpen = link.isOpen();
    line.arrived.clear();
    const int framesBefore = line.frames;
    const Collected c = consoleQuery(link, frame);
    if (link.lineFailed()) {
        FUZZ_CHECK(c.outcome == Outcome::NothingWaiting, "a reply on a failed line");
        return;
    }
    FUZZ_CHECK(delay.count() == unitsBefore + 1, "console query units");
    if (!wasOpen) {
        FUZZ_CHECK(c.outcome == Outcome::NothingWaiting, "a reply on a closed port");
        return;
    }
    FUZZ_CHECK(line.frames == framesBefore + 1, "no frame written");
    if (line.arrived.empty())
        FUZZ_CHECK(c.outcome == Outcome::NothingWaiting, "an earlier reply taken for this frame's");
    else if (line.arrived.size() > 6)
        FUZZ_CHECK(c.outcome == Outcome::Overflow && line.queue.empty(), "no overflow, or bytes left");
    else
        FUZZ_CHECK(c.outcome == Outcome::Reply && c.text == expectedText(line.arrived),
                   c.text + " for " + expectedText(line.arrived));
}

void checkedQuery(SerialLink& link, Line& line, const Frame& frame)
{
    std::string text;
    line.arrived.clear();
    query(link, frame, text);
    FUZZ_CHECK(text.empty() || (text.size() == 4 && tryTextToInt("$" + text)), text);
    if (line.arrived.empty() || line.arrived.size() > 6 || link.lineFailed())
        FUZZ_CHECK(text.empty(), "an earlier reply taken for this frame's: " + text);
    else
        FUZZ_CHECK(text == expectedText(line.arrived), text + " for " + expectedText(line.arrived));
}

// One operation of the script on the link, checked against the line.
void checkedStep(std::uint8_t op, SerialLink& link, Line& line, const CountingDelay& delay, int unitsBefore,
                 const Frame& frame)
{
    switch (op % 13) {
    case 0: checkedCollect(link, line); break;
    case 1: checkedReplyReader(link, line, delay, unitsBefore); break;
    case 2: checkedConsoleQuery(link, line, delay, unitsBefore, frame); break;
    case 3: checkedQuery(link, line, frame); break;
    case 4:
        if (const auto words = readSettings(link))
            FUZZ_CHECK(words->config != 0 && !link.lineFailed(), "a Read reported done on a failed line");
        break;
    case 5:
        if (writeSettings(link, SettingsWords{0x80C0, 0xA000, 0x9800, 0x9420, 0x5300}))
            FUZZ_CHECK(!link.lineFailed(), "a Write reported done on a failed line");
        break;
    case 6:
        if (restoreDefaults(link))
            FUZZ_CHECK(!link.lineFailed(), "a Default reported done on a failed line");
        break;
    case 7:
        link.beginAction();
        FUZZ_CHECK(!link.lineFailed(), "a new action starts with no failure");
        break;
    case 8:
        // The line brings bytes of its own accord.
        line.afterFrame();
        break;
    case 9:
        try {
            readChipImage(link);
            FUZZ_CHECK(!link.lineFailed(), "a chip read on a failed line gave an image");
        } catch (const ConversionError&) {
            // no first reply, or a failed line: the panel stores nothing
        }
        break;
    case 10:
        try {
            readChipStatus(link);
            FUZZ_CHECK(!link.lineFailed(), "a status read on a failed line gave a status");
        } catch (const ConversionError&) {
        }
        break;
    case 11: {
        const Collected c = consoleRead(link, frame[1], static_cast<std::int32_t>(frame[2]) << 8 | frame[3]);
        if (c.outcome == Outcome::Overflow)
            FUZZ_CHECK(line.queue.empty(), "queue not empty after overflow");
        FUZZ_CHECK(c.outcome != Outcome::Reply || c.text.size() == 4, c.text);
        break;
    }
    case 12: {
        const Collected c = consoleStatus(link);
        if (c.outcome == Outcome::Overflow)
            FUZZ_CHECK(line.queue.empty(), "queue not empty after overflow");
        FUZZ_CHECK(c.outcome != Outcome::Reply || c.text.size() == 4, c.text);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider script(data, size);
    Line line(script);
    CountingDelay delay;
    SerialLink link(delay, [&line](const std::string&) {
        // A line that failed may come back for the next open, or may not.
        line.failing = false;
        if (line.script.ConsumeIntegral<std::uint8_t>() == 0xFF)
            return OpenResult{OpenStatus::CannotOpen, nullptr};
        return OpenResult{OpenStatus::Opened, std::make_unique<ScriptedDevice>(line)};
    });
    link.openPort(1);

    for (int step = 0; step < 64 && script.remaining_bytes() > 0; ++step) {
        // Bytes may also arrive between operations, as from a late module.
        const std::uint8_t op = script.ConsumeIntegral<std::uint8_t>();
        const int unitsBefore = delay.count();
        const Frame frame = buildFrame(script.ConsumeIntegral<std::uint8_t>(), script.ConsumeIntegral<std::uint8_t>(),
                                       script.ConsumeIntegral<std::uint16_t>());
        checkedStep(op, link, line, delay, unitsBefore, frame);
        if (link.lineFailed())
            FUZZ_CHECK(!link.isOpen() && line.openDevices == 0, "a failed line's device is still open");
        FUZZ_CHECK(line.openDevices <= 1, "two devices open");
    }
    return 0;
}
