#include "platform/QuitSignals.h"

#include <windows.h>

// Windows has console control events instead of signals; each is reported under the name
// of the signal a POSIX system sends for the same cause. The handler runs on a thread of
// its own, so an event, not a pipe, wakes the waits. There is no descriptor to poll.

namespace {

HANDLE gEvent = nullptr;
std::atomic<bool> gRaised{false};
std::atomic<const char*> gFirstName{""};

const char* NameOf(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        return "SIGINT";
    case CTRL_CLOSE_EVENT:
        return "SIGHUP";
    default:
        return "SIGTERM";
    }
}

BOOL WINAPI OnControlEvent(DWORD type) {
    const char* expected = "";
    const char* first = gFirstName.load();
    if (first[0] == '\0')
        gFirstName.compare_exchange_strong(expected, NameOf(type));
    gRaised.store(true);
    SetEvent(gEvent);
    return TRUE;
}

} // namespace

bool InstallQuitSignals() {
    if (gEvent)
        return true;
    gEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!gEvent)
        return false;
    // A program started in a process group of its own starts with Ctrl-C ignored; the
    // POSIX half installs its handlers whatever the parent ignored, and so does this one.
    SetConsoleCtrlHandler(nullptr, FALSE);
    if (!SetConsoleCtrlHandler(OnControlEvent, TRUE)) {
        CloseHandle(gEvent);
        gEvent = nullptr;
        return false;
    }
    return true;
}

void RemoveQuitSignals() {
    if (!gEvent)
        return;
    SetConsoleCtrlHandler(OnControlEvent, FALSE);
    CloseHandle(gEvent);
    gEvent = nullptr;
    gRaised.store(false);
    gFirstName.store("");
}

const std::atomic<bool>& QuitSignalFlag() {
    return gRaised;
}

bool QuitSignalRaised() {
    return gRaised.load();
}

const char* QuitSignalName() {
    return gFirstName.load();
}

int QuitSignalFd() {
    return -1;
}

void DrainQuitSignalPipe() {}

bool SleepUnlessQuit(uint32_t milliseconds) {
    if (QuitSignalRaised())
        return false;
    if (!gEvent) {
        ::Sleep(milliseconds);
        return !QuitSignalRaised();
    }
    WaitForSingleObject(gEvent, milliseconds);
    return !QuitSignalRaised();
}
