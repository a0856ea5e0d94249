/*
 * Puts a byte counter between the serial link and the real device, and lists the timed actions as
 * callables that return true on success. Bytes are added to a LineCounts the caller owns, so the
 * caller can zero it before a run and read it afterwards. The actions share one chip image: the
 * panel read fills it, and the panel write and console write send from it, so their order in the
 * list matters.
 */
#include "bench_actions.h"

#include "chip/chip_exchange.h"
#include "platform/conversions.h"
#include "serial/settings_exchange.h"
#include "setup/param_model.h"

#include <memory>
#include <utility>

namespace qvlk::bench {
namespace {

class CountingDevice final : public SerialDevice {
public:
    CountingDevice(std::unique_ptr<SerialDevice> inner, LineCounts& counts) : inner_(std::move(inner)), counts_(counts)
    {}

    bool write(std::span<const std::uint8_t> bytes) override
    {
        const bool ok = inner_->write(bytes);
        if (ok)
            counts_.written += bytes.size();
        return ok;
    }
    std::optional<std::size_t> bytesWaiting() override { return inner_->bytesWaiting(); }
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override
    {
        const auto n = inner_->read(buffer);
        // An empty result is a failed read and adds nothing; otherwise the bytes actually read
        // count, not the buffer's size.
        if (n)
            counts_.received += *n;
        return n;
    }
    bool discardInput() override
    {
        // What is thrown away crossed the line too.
        const auto waiting = inner_->bytesWaiting();
        // The waiting count has to be taken before this call, which empties the input. With 4
        // bytes waiting, a successful discard adds 4 to received.
        const bool ok = inner_->discardInput();
        if (ok && waiting)
            counts_.received += *waiting;
        return ok;
    }

private:
    std::unique_ptr<SerialDevice> inner_;
    // Must outlive the device, which writes through this reference.
    LineCounts& counts_;
};

// The words the main window writes at start-up: every list at its designed
// position and the designed frequency.
SettingsWords startupWords() { return compose(startupPositions(), frequencyToWord(433.92, startupPositions().band).F); }

// The panel's read and status throw when no reply comes.
template <class F>
bool replied(F&& f)
{
    // Only ConversionError becomes false; any other exception passes on to the caller.
    try {
        f();
        return true;
    } catch (const ConversionError&) {
        return false;
    }
}

// All zeros until a panel read succeeds. A read that throws leaves the previous image in place,
// since the assignment never happens.
ChipImage& panelImage()
{
    static ChipImage image{};
    return image;
}

RestoreDraws& panelDraws()
{
    static RestoreDraws draws;
    return draws;
}

} // namespace

OpenResult openCounted(const std::string& name, LineCounts& counts)
{
    OpenResult result = openSerialDevice(name);
    // A failed open has no device to wrap, so its result goes back unchanged.
    if (result.device)
        result.device = std::make_unique<CountingDevice>(std::move(result.device), counts);
    return result;
}

const std::vector<BenchAction>& benchActions()
{
    static const std::vector<BenchAction> actions = {
        {"Write", [](SerialLink& link) { return writeSettings(link, startupWords()); }},
        {"Read", [](SerialLink& link) { return readSettings(link).has_value(); }},
        {"Default", [](SerialLink& link) { return restoreDefaults(link); }},
        {"Panel read", [](SerialLink& link) { return replied([&] { panelImage() = readChipImage(link); }); }},
        // Writes back what the read brought, so that the module keeps its words.
        {"Panel write", [](SerialLink& link) { return writeChipImage(link, panelImage()); }},
        {"Panel status", [](SerialLink& link) { return replied([&] { readChipStatus(link); }); }},
        {"Panel restore", [](SerialLink& link) { return restoreChip(link, panelDraws()); }},
        {"Console write", [](SerialLink& link) { return consoleWrite(link, 1, panelImage()[1]); }},
        {"Console read", [](SerialLink& link) { return consoleRead(link, 1, 0).outcome == Outcome::Reply; }},
        {"Console status", [](SerialLink& link) { return consoleStatus(link).outcome == Outcome::Reply; }},
        {"Console restore", [](SerialLink& link) { return consoleRestore(link); }},
    };
    return actions;
}

} // namespace qvlk::bench
