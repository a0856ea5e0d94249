#include "serial/link.h"

#include "platform/conversions.h"
#include "platform/port_name.h"

#include <utility>

namespace qvlk {

SerialLink::SerialLink(Delay& delay, Opener opener) : delay_(delay), opener_(std::move(opener)) {}

SerialLink::~SerialLink() = default;

OpenStatus SerialLink::openPort(int n)
{
    OpenResult result = opener_(portDeviceName(n));
    if (result.status == OpenStatus::Opened)
        port_ = std::move(result.device);
    return result.status;
}

void SerialLink::adopt(std::unique_ptr<SerialDevice> device)
{
    port_ = std::move(device);
}

void SerialLink::writeFrame(std::span<const std::uint8_t> bytes)
{
    if (port_)
        port_->write(bytes);
}

void SerialLink::delayUnit()
{
    delay_.unit();
}

Collected SerialLink::collectReply()
{
    if (!port_)
        return {};
    const std::optional<std::size_t> waiting = port_->bytesWaiting();
    if (!waiting || *waiting == 0)
        return {};
    if (*waiting > buffer_.size()) {
        port_->discardInput();
        return {Outcome::Overflow, {}};
    }
    // Cleared first so that a short reply shows zeros where it brought no
    // byte instead of a byte left over from an earlier reply.
    buffer_.fill(0);
    port_->read(std::span(buffer_).first(*waiting));
    return {Outcome::Reply, hexText(buffer_[2], 2) + hexText(buffer_[3], 2)};
}

void SerialLink::replyReader(std::string& replyText)
{
    delayUnit();
    delayUnit();
    Collected collected = collectReply();
    if (collected.outcome == Outcome::Reply)
        replyText = std::move(collected.text);
}

void SerialLink::closePort()
{
    port_.reset();
}

std::optional<std::string> portOpenMessage(OpenStatus status)
{
    switch (status) {
    case OpenStatus::Opened:
        return std::nullopt;
    case OpenStatus::CannotOpen:
        return "打开通讯端口错误!";
    case OpenStatus::CannotConfigure:
        return "通讯端口设置错误!";
    }
    return std::nullopt;
}

} // namespace qvlk
