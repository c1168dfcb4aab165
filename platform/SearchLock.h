#pragma once
#include <cstdint>
#include <string>

// The name every process uses to serialise device enumeration and opening.
inline constexpr const char* kSearchLockName = "FTDI_TULM_SEARCH";

// A cross-process lock shared by name. The lock is an abstract-namespace Unix
// socket bound to the name: no file to own or clean up, open to every user of the
// machine, and freed by the kernel the moment its holder dies. The holder may take
// it again: a per-process depth count, so re-entry never touches the socket.
class TSearchLock {
public:
    // Opens a reference to the lock. IsOpen() is false when the system refuses it.
    explicit TSearchLock(std::string name = kSearchLockName);
    ~TSearchLock();
    TSearchLock(const TSearchLock&) = delete;
    TSearchLock& operator=(const TSearchLock&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // Waits at most timeoutMs for the lock; true when this reference obtained it.
    bool Wait(uint32_t timeoutMs);
    // Gives back a take obtained by Wait on this reference.
    void Release();

private:
    bool TryTake();

    std::string name_;
    int fd_ = -1;
    int takes_ = 0;
};
