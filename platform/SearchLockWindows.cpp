#include "platform/SearchLock.h"

#include <windows.h>

#include <map>

// The lock is a named mutex in the session's namespace: the system gives it back when its
// holder dies (the next taker sees it abandoned, and takes it). A mutex belongs to the
// thread that took it, so the thread that takes the lock must be the one that gives it back.

namespace {

struct THeldLock {
    HANDLE taken = nullptr;
    int depth = 0;
};

std::map<std::string, THeldLock>& HeldLocks() {
    static std::map<std::string, THeldLock> held;
    return held;
}

// The mutex's name; the backslash would separate a namespace, so it is replaced.
std::string MutexName(const std::string& name) {
    std::string mutex = "Local\\";
    for (const char c : name)
        mutex += c == '\\' ? '/' : c;
    return mutex;
}

HANDLE OpenMutex(const std::string& path) {
    return CreateMutexA(nullptr, FALSE, path.c_str());
}

HANDLE AsHandle(intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

} // namespace

TSearchLock::TSearchLock(std::string name) : name_(std::move(name)), path_(MutexName(name_)) {
    const HANDLE mutex = OpenMutex(path_);
    fd_ = mutex ? reinterpret_cast<intptr_t>(mutex) : -1;
}

TSearchLock::~TSearchLock() {
    while (takes_ > 0)
        Release();
    if (fd_ >= 0)
        CloseHandle(AsHandle(fd_));
}

bool TSearchLock::TryTake() {
    THeldLock& held = HeldLocks()[name_];
    if (held.depth > 0) {
        ++held.depth;
        return true;
    }
    const DWORD result = WaitForSingleObject(AsHandle(fd_), 0);
    if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED)
        return false;
    held.taken = AsHandle(fd_);
    held.depth = 1;
    const HANDLE again = OpenMutex(path_);
    fd_ = again ? reinterpret_cast<intptr_t>(again) : -1;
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
        ReleaseMutex(it->second.taken);
        CloseHandle(it->second.taken);
        HeldLocks().erase(it);
    }
}
