#include "serial/settings_exchange.h"

#include "serial/frames.h"

#include <string>

namespace qvlk {
namespace {

std::uint16_t queryWord(SerialLink& link, std::uint8_t opCode, std::uint8_t second)
{
    std::string reply; // fresh each time: a missing reply must read as 0
    query(link, buildFrame(opCode, second, 0), reply);
    return mainReplyWord(reply);
}

std::uint16_t probe(SerialLink& link)
{
    return queryWord(link, op::READ_REG, 1);
}

} // namespace

bool writeSettings(SerialLink& link, const SettingsWords& words)
{
    link.beginAction();
    if (probe(link) == 0)
        return false;
    link.delayUnit();
    send(link, buildFrame(op::WRITE_REG, 1, words.config), 1);
    send(link, buildFrame(op::WRITE_REG, 3, words.frequency), 1);
    send(link, buildFrame(op::WRITE_REG, 9, words.deviationPower), 1);
    send(link, buildFrame(op::WRITE_REG, 5, words.bandwidth), 1);
    send(link, buildFrame(op::WRITE_COM_FORMAT, 0, words.comFormat), 1);
    return true;
}

std::optional<SettingsWords> readSettings(SerialLink& link)
{
    link.beginAction();
    SettingsWords words;
    words.config = probe(link);
    if (words.config == 0)
        return std::nullopt;
    words.frequency = queryWord(link, op::READ_REG, 3);
    words.deviationPower = queryWord(link, op::READ_REG, 9);
    words.bandwidth = queryWord(link, op::READ_REG, 5);
    words.comFormat = queryWord(link, op::READ_COM_FORMAT, 5);
    return words;
}

bool restoreDefaults(SerialLink& link)
{
    link.beginAction();
    if (probe(link) == 0)
        return false;
    link.delayUnit();
    send(link, buildFrame(op::RESTORE_DEFAULTS, 0, 0), 1);
    return true;
}

} // namespace qvlk

namespace qvlk {

std::uint16_t probeModule(SerialLink& link)
{
    link.beginAction();
    return probe(link);
}

} // namespace qvlk
