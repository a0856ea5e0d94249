#include "platform/stop_request.h"

#include "platform/stop_request_system.h"

#include "platform/windows_api.h"

#include <atomic>

namespace qvlk {
namespace {

// Called by the system on a thread it starts for each event.
BOOL WINAPI onConsoleEvent(DWORD event) { return takeConsoleEvent(event) ? TRUE : FALSE; }

} // namespace

int stopRequestOfConsoleEvent(unsigned long event)
{
    switch (event) {
    case CTRL_C_EVENT: return kStopCtrlC;
    case CTRL_BREAK_EVENT: return kStopCtrlBreak;
    case CTRL_CLOSE_EVENT: return kStopConsoleClosed;
    }
    return 0;
}

bool takeConsoleEvent(unsigned long event)
{
    static std::atomic<bool> taken{false};
    const int request = stopRequestOfConsoleEvent(event);
    if (request == 0)
        return false;
    // A handler that returns ends the program for a closed console, and a
    // later event must not cut the first one's hold short: it waits for the end.
    if (taken.exchange(true))
        for (;;)
            Sleep(INFINITE);
    endAfterStop(request);
}

std::string stopRequestName(int request)
{
    switch (request) {
    case kStopCtrlC: return "Ctrl-C";
    case kStopCtrlBreak: return "Ctrl-Break";
    case kStopConsoleClosed: return "closing the console";
    }
    return "stop request " + std::to_string(request);
}

int stopRequestFd() { return -1; }

void noteStopRequest(int /*request*/) {}

void installStopWatcher() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

void endProcessNow(std::string_view message, int status)
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    while (!message.empty() && error != INVALID_HANDLE_VALUE && error != nullptr) {
        DWORD written = 0;
        if (!WriteFile(error, message.data(), static_cast<DWORD>(message.size()), &written, nullptr) || written == 0)
            break;
        message.remove_prefix(written);
    }
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    for (;;)
        Sleep(INFINITE);
}

} // namespace qvlk
