#include "platform/SearchLock.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <map>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct THeldLock {
    int boundFd = -1;
    int depth = 0;
    pid_t owner = 0; // a forked child inherits the map, not the holding
};

// Locks this process holds, by name.
std::map<std::string, THeldLock>& HeldLocks() {
    static std::map<std::string, THeldLock> held;
    return held;
}

bool BindToName(int fd, const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::min(name.size(), sizeof(address.sun_path) - 1);
    // sun_path[0] stays NUL: the abstract namespace.
    std::memcpy(address.sun_path + 1, name.data(), length);
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    return bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0;
}

} // namespace

TSearchLock::TSearchLock(std::string name) : name_(std::move(name)) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

TSearchLock::~TSearchLock() {
    while (takes_ > 0)
        Release();
    if (fd_ >= 0)
        close(fd_);
}

bool TSearchLock::TryTake() {
    THeldLock& held = HeldLocks()[name_];
    if (held.depth > 0 && held.owner != getpid())
        held = THeldLock{};
    if (held.depth > 0) {
        ++held.depth;
        return true;
    }
    if (!BindToName(fd_, name_))
        return false;
    // The bound socket now is the lock; it outlives this reference until the last release.
    held.boundFd = fd_;
    held.depth = 1;
    held.owner = getpid();
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return true;
}

bool TSearchLock::Wait(uint32_t timeoutMs) {
    if (!IsOpen())
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (TryTake()) {
            ++takes_;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void TSearchLock::Release() {
    if (takes_ == 0)
        return;
    --takes_;
    auto it = HeldLocks().find(name_);
    if (it == HeldLocks().end() || it->second.depth == 0)
        return;
    if (--it->second.depth == 0) {
        close(it->second.boundFd);
        HeldLocks().erase(it);
    }
}
