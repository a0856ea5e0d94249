#pragma once
// The one serial port of the program and its operations: open, write frame,
// busy-delay unit, collect reply, reply reader, close.

#include "platform/serial_device.h"
#include "serial/delay.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace qvlk {

enum class Outcome {
    Reply,          // 1 to 6 bytes were read; text holds the reply text
    NothingWaiting, // no byte waiting, or the port is not open
    Overflow,       // more than 6 bytes were waiting and have been discarded
};

struct Collected {
    Outcome outcome = Outcome::NothingWaiting;
    std::string text;       // four upper-case hexadecimal digits when outcome is Reply
    std::size_t length = 0; // the bytes read for a Reply; fewer than 4 leave text's digits as zeros
};

class SerialLink {
public:
    using Opener = std::function<OpenResult(const std::string& deviceName)>;

    explicit SerialLink(Delay& delay, Opener opener = openSerialDevice);
    ~SerialLink();
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // Names the device behind port n in place of portDeviceName(n): the one
    // the operator chose when starting the program. It is opened by
    // portOpenName (COM12 as \\.\COM12 on Windows).
    void namePort(int n, std::string device);
    // The device that stands for port n, as the operator would name it.
    std::string portDevice(int n) const;
    // Whether port n's device was chosen (namePort, or QVLK_COM<n> on Linux).
    bool portChosen(int n) const;

    // Opens the device of port n and applies the line settings. The caller
    // shows the message for a failure (portOpenMessage); openRefusal() then
    // holds the system's answer, for saying why.
    OpenStatus openPort(int n);
    const OpenResult& openRefusal() const { return refusal_; }
    // Puts an already open device behind the link (tests, other front ends).
    void adopt(std::unique_ptr<SerialDevice> device);
    bool isOpen() const { return port_ != nullptr; }

    // Every action that talks to the module starts here. When a line failure
    // closed the device during an earlier action, the port last opened is
    // opened again first (a failed open leaves it not open, and says nothing).
    // Clears lineFailed().
    void beginAction();
    // True when the line itself failed since the action began (the device was
    // gone, hung up, gave an I/O error, or did not take a frame in time). The
    // device has then been closed, later operations find the port not open, and
    // the action is to stop and report its failure.
    bool lineFailed() const { return lineFailed_; }

    // Writes all bytes; sends nothing when the port is not open. A line that
    // fails or does not take the bytes in time is a line failure (lineFailed()).
    void writeFrame(std::span<const std::uint8_t> bytes);
    // Throws away every byte received so far, so that a reply that came too
    // late for its own collection is not taken for the next one.
    void discardReceived();
    void delayUnit();
    Collected collectReply();
    // The delay units the reply reader waits before it collects.
    static constexpr int kReplyReaderUnits = 2;
    // kReplyReaderUnits delay units, then collect reply; replyText is replaced only on Reply.
    void replyReader(std::string& replyText);
    // How long a query waits for its reply: the reply reader's units at this link's delay.
    std::chrono::milliseconds replyWindow() const { return kReplyReaderUnits * delay_.unitLength(); }
    void closePort();

    Delay& delay() { return delay_; }

private:
    void failLine();

    Delay& delay_;
    Opener opener_;
    std::unique_ptr<SerialDevice> port_;
    OpenResult opened(int n);

    std::optional<int> portNumber_;                    // the port last opened by number
    std::optional<std::pair<int, std::string>> named_; // the port namePort chose a device for
    OpenResult refusal_;                               // the last failed openPort's result, without a device
    bool lost_ = false;                                // the device was closed by a line failure
    bool lineFailed_ = false;
    std::array<std::uint8_t, 6> buffer_{};
};

// The start-up message for a failed open, or nothing when the port opened.
std::optional<std::string> portOpenMessage(OpenStatus status);

} // namespace qvlk
