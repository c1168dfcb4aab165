#pragma once
// The quit signals (SIGINT, SIGTERM, SIGHUP), once for every front end. The handler
// records the first signal, writes a byte to a pipe and makes standard output and
// standard error non-blocking: one poll(2) sees input, a timer and a quit alike, a long
// operation sees a flag, and no write to a reader that stopped reading can hold the
// shutdown back. The handlers are installed without SA_RESTART, so a system call
// blocked when a quit signal comes returns at once.
#include <atomic>
#include <cstdint>

// Installs the handlers and the pipe, for the whole process; false when the pipe cannot
// be made (no handler is installed then).
bool InstallQuitSignals();
// The default handlers back, the pipe closed, the output's blocking mode as it was; a
// quit that came is forgotten.
void RemoveQuitSignals();

// Set by the handler; stays set until the handlers are removed.
const std::atomic<bool>& QuitSignalFlag();
bool QuitSignalRaised();
// The first quit signal's name ("SIGTERM"), or "" before one came.
const char* QuitSignalName();
// The pipe's read end, readable once a quit signal came; -1 when not installed.
int QuitSignalFd();
// Empties the pipe (the flag stays set).
void DrainQuitSignalPipe();
// Sleeps up to milliseconds; false as soon as a quit signal has come (also before).
bool SleepUnlessQuit(uint32_t milliseconds);
