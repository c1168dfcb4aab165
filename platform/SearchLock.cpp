#include "platform/SearchLock.h"

#include "platform/QuitSignals.h"

#include <chrono>

// The bounded wait, the same on every system; taking and giving back are the system's.

namespace {

std::function<void(const std::string&)>& WaitNotice() {
    static std::function<void(const std::string&)> notice;
    return notice;
}

constexpr uint32_t kRetryMs = 5;

} // namespace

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
