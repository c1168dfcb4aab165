#pragma once
// SIGINT, SIGTERM and SIGHUP turned into a byte on a pipe (the handler does nothing
// else), so the one thread waits for input, a timer and a signal with one poll(2), and
// a long operation sees a flag.
#include <atomic>
#include <cstdint>

class TSignalPipe {
  public:
    TSignalPipe();
    ~TSignalPipe();
    TSignalPipe(const TSignalPipe&) = delete;
    TSignalPipe& operator=(const TSignalPipe&) = delete;

    int ReadFd() const;
    // Set from the signal handler.
    const std::atomic<bool>& Raised() const;
    bool HasFired() const { return Raised().load(); }
    // The name of the first signal ("SIGTERM"), or "" when none came.
    const char* Name() const;
    // Sleeps up to milliseconds; false as soon as a signal has come (also before).
    bool Sleep(uint32_t milliseconds) const;
};
