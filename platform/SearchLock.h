#pragma once
#include <cstdint>
#include <functional>
#include <string>

// The name every process uses to serialise device enumeration and opening.
inline constexpr const char* kSearchLockName = "FTDI_TULM_SEARCH";

// A cross-process lock shared by name: flock(2) on a lock file of that name, freed by
// the kernel the moment its holder dies. The file lives where only those who may use
// the programmers can open it, so nobody else can hold it against them: the one the
// package creates for the programmers' group (/run/zorva-tester, see
// packaging/zorva-tester.tmpfiles), else the user's own runtime directory. The holder
// may take it again: a per-process depth count, so re-entry never touches the file
// (a second flock of the same process would wait for itself).
class TSearchLock {
public:
    // Opens a reference to the lock. IsOpen() is false when the system refuses it.
    explicit TSearchLock(std::string name = kSearchLockName);
    ~TSearchLock();
    TSearchLock(const TSearchLock&) = delete;
    TSearchLock& operator=(const TSearchLock&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // Waits at most timeoutMs for the lock; true when this reference obtained it. A quit
    // signal (platform/QuitSignals.h) ends the wait at once, without the lock.
    bool Wait(uint32_t timeoutMs);
    // Gives back a take obtained by Wait on this reference.
    void Release();
    // The lock file.
    const std::string& Path() const { return path_; }

private:
    bool TryTake();

    std::string name_;
    std::string path_;
    intptr_t fd_ = -1; // the lock file's descriptor; on Windows the mutex's handle
    int takes_ = 0;
};

// A wait this long is told to the notice (below): someone is kept waiting.
inline constexpr uint32_t kSearchLockNoticeMs = 1000;
// Told once per wait that lasts kSearchLockNoticeMs, with the lock file waited for.
void SetSearchLockWaitNotice(std::function<void(const std::string& lockPath)> notice);
