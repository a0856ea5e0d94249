#include "serial/settings_exchange.h"

#include "serial/frames.h"

#include <span>
#include <string>

namespace qvlk {
namespace {

std::uint16_t queryWord(SerialLink& link, std::uint8_t opCode, std::uint8_t second)
{
    std::string reply; // fresh each time: a missing reply must read as 0
    query(link, buildFrame(opCode, second, 0), reply);
    return mainReplyWord(reply);
}

std::uint16_t probe(SerialLink& link) { return queryWord(link, op::READ_REG, 1); }

// The Read's queries after the probe, in the order they go out.
struct Step {
    std::uint8_t opCode;
    std::uint8_t second;
    std::uint16_t SettingsWords::*word;
};
constexpr Step kReadSteps[] = {
    {op::READ_REG, 1, &SettingsWords::config},           {op::READ_REG, 3, &SettingsWords::frequency},
    {op::READ_REG, 9, &SettingsWords::deviationPower},   {op::READ_REG, 5, &SettingsWords::bandwidth},
    {op::READ_COM_FORMAT, 5, &SettingsWords::comFormat},
};

} // namespace

bool writeSettings(SerialLink& link, const SettingsWords& words)
{
    link.beginAction();
    // A failed line leaves the probe without a reply, so it reads 0 as well.
    if (probe(link) == 0)
        return false;
    return sendSettingsWords(link, words);
}

bool sendSettingsWords(SerialLink& link, const SettingsWords& words)
{
    link.delayUnit();
    const Frame frames[] = {
        buildFrame(op::WRITE_REG, 1, words.config),           buildFrame(op::WRITE_REG, 3, words.frequency),
        buildFrame(op::WRITE_REG, 9, words.deviationPower),   buildFrame(op::WRITE_REG, 5, words.bandwidth),
        buildFrame(op::WRITE_COM_FORMAT, 0, words.comFormat),
    };
    for (const Frame& frame : frames) {
        send(link, frame, 1);
        // The module did not get every word: the Write did not happen.
        if (link.lineFailed())
            return false;
    }
    return true;
}

std::optional<SettingsWords> readSettings(SerialLink& link)
{
    link.beginAction();
    SettingsWords words;
    words.config = probe(link);
    if (words.config == 0)
        return std::nullopt;
    for (const Step& step : std::span(kReadSteps).subspan(1)) {
        words.*step.word = queryWord(link, step.opCode, step.second);
        // A missing reply is a 0 the module may well mean; a failed line is not.
        if (link.lineFailed())
            return std::nullopt;
    }
    return words;
}

bool restoreDefaults(SerialLink& link)
{
    link.beginAction();
    if (probe(link) == 0)
        return false;
    link.delayUnit();
    send(link, buildFrame(op::RESTORE_DEFAULTS, 0, 0), 1);
    return !link.lineFailed();
}

WholeDefault restoreDefaultsWhole(SerialLink& link)
{
    link.beginAction();
    WholeDefault result;
    const WholeReply probe = queryWhole(link, buildFrame(op::READ_REG, 1, 0));
    result.probe = probe.stop == ReplyStop::None && probe.word == 0 ? ReplyStop::NoModule : probe.stop;
    result.length = probe.length;
    if (result.probe != ReplyStop::None)
        return result;
    link.delayUnit();
    link.writeFrame(buildFrame(op::RESTORE_DEFAULTS, 0, 0));
    result.restoreSent = !link.lineFailed();
    if (result.restoreSent)
        link.delayUnit();
    return result;
}

WholeRead readSettingsWhole(SerialLink& link)
{
    using Stop = WholeRead::Stop;
    link.beginAction();
    WholeRead read;
    for (const Step& step : kReadSteps) {
        const WholeReply reply = queryWhole(link, buildFrame(step.opCode, step.second, 0));
        if (reply.stop != Stop::None) {
            read.stop = reply.stop;
            read.length = reply.length;
            return read;
        }
        read.words.*step.word = reply.word;
        if (step.word == &SettingsWords::config && read.words.config == 0) {
            read.stop = Stop::NoModule;
            return read;
        }
        ++read.query;
    }
    return read;
}

std::uint16_t probeModule(SerialLink& link)
{
    link.beginAction();
    return probe(link);
}

} // namespace qvlk
