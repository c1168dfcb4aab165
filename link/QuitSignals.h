#pragma once
// The quit signals (SIGINT, SIGTERM, SIGHUP) as a front end holds them: installed for
// the object's life, seen as a flag, a name and a pipe to poll. The handling itself is
// the platform's, the same for the window and the command-line tool.
#include <atomic>
#include <cstdint>

class TQuitSignalPipe {
  public:
    TQuitSignalPipe();
    // Restores the default handlers and the output's blocking mode.
    ~TQuitSignalPipe();
    TQuitSignalPipe(const TQuitSignalPipe&) = delete;
    TQuitSignalPipe& operator=(const TQuitSignalPipe&) = delete;

    // Readable once a quit signal came; -1 when the handlers could not be installed.
    int ReadFd() const;
    void Drain() const;
    // Set from the signal handler.
    const std::atomic<bool>& Raised() const;
    bool HasFired() const { return Raised().load(); }
    // The first signal's name ("SIGTERM"), or "" when none came.
    const char* Name() const;
    // Sleeps up to milliseconds; false as soon as a signal has come (also before).
    bool Sleep(uint32_t milliseconds) const;
};

// Whether a quit signal has come since the handlers were installed, and its name
// ("SIGTERM"; "" before one came).
bool QuitSignalCame();
const char* QuitSignalThatCame();
