#include "platform/SearchLock.h"

#include "platform/QuitSignals.h"
#include "platform/SearchLockSystem.h"

#include <chrono>
#include <map>

// The bounded wait and the count of nested takes, the same on every system; taking and
// giving back the lock itself are the system's.

namespace {

struct THeldLock {
    intptr_t taken = -1;
    int depth = 0;
    long owner = 0;
};

// Locks this process holds, by name.
std::map<std::string, THeldLock>& HeldLocks() {
    static std::map<std::string, THeldLock> held;
    return held;
}

std::function<void(const std::string&)>& WaitNotice() {
    static std::function<void(const std::string&)> notice;
    return notice;
}

constexpr uint32_t kRetryMs = 5;

} // namespace

TSearchLock::TSearchLock(std::string name) : name_(std::move(name)) {
    fd_ = OpenSystemLock(name_, path_);
}

TSearchLock::~TSearchLock() {
    while (takes_ > 0)
        Release();
    if (fd_ >= 0)
        CloseSystemLock(fd_);
}

bool TSearchLock::TryTake() {
    THeldLock& held = HeldLocks()[name_];
    if (held.depth > 0 && held.owner != SystemLockProcess())
        held = THeldLock{};
    if (held.depth > 0) {
        ++held.depth;
        return true;
    }
    if (!TryTakeSystemLock(fd_))
        return false;
    // The handle that took it now is the lock; it outlives this reference until the last
    // release.
    held.taken = fd_;
    held.depth = 1;
    held.owner = SystemLockProcess();
    fd_ = OpenSystemLockAgain(path_);
    return true;
}

void TSearchLock::Release() {
    if (takes_ == 0)
        return;
    --takes_;
    auto it = HeldLocks().find(name_);
    if (it == HeldLocks().end() || it->second.depth == 0)
        return;
    if (--it->second.depth == 0) {
        GiveBackSystemLock(it->second.taken);
        HeldLocks().erase(it);
    }
}

void SetSearchLockWaitNotice(std::function<void(const std::string& lockPath)> notice) {
    WaitNotice() = std::move(notice);
}

bool TSearchLock::Wait(uint32_t timeoutMs) {
    if (!IsOpen())
        return false;
    using TClock = std::chrono::steady_clock;
    const TClock::time_point start = TClock::now();
    const TClock::time_point deadline = start + std::chrono::milliseconds(timeoutMs);
    bool told = false;
    for (;;) {
        if (TryTake()) {
            ++takes_;
            return true;
        }
        const TClock::time_point now = TClock::now();
        if (now >= deadline)
            return false;
        if (!told && now - start >= std::chrono::milliseconds(kSearchLockNoticeMs)) {
            told = true;
            if (WaitNotice())
                WaitNotice()(path_);
        }
        if (!SleepUnlessQuit(kRetryMs))
            return false;
    }
}
