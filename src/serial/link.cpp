#include "serial/link.h"

#include "platform/conversions.h"
#include "platform/port_name.h"

#include <utility>

namespace qvlk {

SerialLink::SerialLink(Delay& delay, Opener opener) : delay_(delay), opener_(std::move(opener)) {}

SerialLink::~SerialLink() = default;

void SerialLink::namePort(int n, std::string device) { named_.emplace(n, std::move(device)); }

std::string SerialLink::portDevice(int n) const
{
    return named_ && named_->first == n ? named_->second : portDeviceName(n);
}

bool SerialLink::portChosen(int n) const { return (named_ && named_->first == n) || !portDeviceNameIsDefault(n); }

OpenResult SerialLink::opened(int n)
{
    return opener_(named_ && named_->first == n ? portOpenName(named_->second) : portDeviceName(n));
}

OpenStatus SerialLink::openPort(int n)
{
    portNumber_ = n;
    lost_ = false;
    OpenResult result = opened(n);
    if (result.status == OpenStatus::Opened)
        port_ = std::move(result.device);
    refusal_ = {result.status, nullptr, result.error};
    return result.status;
}

void SerialLink::adopt(std::unique_ptr<SerialDevice> device)
{
    port_ = std::move(device);
    portNumber_.reset();
    lost_ = false;
}

void SerialLink::beginAction()
{
    lineFailed_ = false;
    // Only a device that a failure took away is looked for again: a port that
    // could not be opened at start-up stays not open, as the operator was told.
    if (lost_ && !port_ && portNumber_) {
        OpenResult result = opened(*portNumber_);
        if (result.status == OpenStatus::Opened) {
            port_ = std::move(result.device);
            lost_ = false;
        }
    }
}

void SerialLink::failLine()
{
    port_.reset();
    lost_ = true;
    lineFailed_ = true;
}

void SerialLink::writeFrame(std::span<const std::uint8_t> bytes)
{
    if (port_ && !port_->write(bytes))
        failLine();
}

void SerialLink::discardReceived()
{
    if (port_ && !port_->discardInput())
        failLine();
}

void SerialLink::delayUnit() { delay_.unit(); }

Collected SerialLink::collectReply()
{
    if (!port_)
        return {};
    const std::optional<std::size_t> waiting = port_->bytesWaiting();
    if (!waiting) {
        failLine();
        return {};
    }
    if (*waiting == 0)
        return {};
    if (*waiting > buffer_.size()) {
        if (!port_->discardInput())
            failLine();
        return {Outcome::Overflow, {}};
    }
    // Cleared first so that a short reply shows zeros where it brought no
    // byte instead of a byte left over from an earlier reply.
    buffer_.fill(0);
    const std::optional<std::size_t> read = port_->read(std::span(buffer_).first(*waiting));
    if (!read) {
        failLine();
        return {};
    }
    return {Outcome::Reply, hexText(buffer_[2], 2) + hexText(buffer_[3], 2), *read};
}

void SerialLink::replyReader(std::string& replyText)
{
    for (int i = 0; i < kReplyReaderUnits; ++i)
        delayUnit();
    Collected collected = collectReply();
    if (collected.outcome == Outcome::Reply)
        replyText = std::move(collected.text);
}

void SerialLink::closePort()
{
    port_.reset();
    lost_ = false;
}

std::optional<std::string> portOpenMessage(OpenStatus status)
{
    switch (status) {
    case OpenStatus::Opened: return std::nullopt;
    case OpenStatus::CannotOpen: return "打开通讯端口错误!";
    case OpenStatus::CannotConfigure: return "通讯端口设置错误!";
    }
    return std::nullopt;
}

} // namespace qvlk
