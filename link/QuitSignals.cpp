/*
 * Forwards each call to the platform's quit-signal functions; the object holds no state itself, so
 * its lifetime only brackets installing and removing the handlers, and the free functions report
 * on the same signal without needing an object.
 */
#include "link/QuitSignals.h"

#include "platform/QuitSignals.h"

TQuitSignalPipe::TQuitSignalPipe() {
    InstallQuitSignals();
}

TQuitSignalPipe::~TQuitSignalPipe() {
    RemoveQuitSignals();
}

int TQuitSignalPipe::ReadFd() const {
    return QuitSignalFd();
}

void TQuitSignalPipe::Drain() const {
    DrainQuitSignalPipe();
}

const std::atomic<bool>& TQuitSignalPipe::Raised() const {
    return QuitSignalFlag();
}

const char* TQuitSignalPipe::Name() const {
    return QuitSignalName();
}

bool TQuitSignalPipe::Sleep(uint32_t milliseconds) const {
    return SleepUnlessQuit(milliseconds);
}

bool QuitSignalCame() {
    return QuitSignalRaised();
}

const char* QuitSignalThatCame() {
    return QuitSignalName();
}
