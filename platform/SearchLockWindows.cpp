#include "platform/SearchLockSystem.h"

#include <windows.h>

// The lock is a named mutex in the session's namespace: the system gives it back when its
// holder dies (the next taker sees it abandoned, and takes it). A mutex belongs to the
// thread that took it, so the thread that takes the lock must be the one that gives it back.

namespace {

// The mutex's name; the backslash would separate a namespace, so it is replaced.
std::string MutexName(const std::string& name) {
    std::string mutex = "Local\\";
    for (const char c : name)
        mutex += c == '\\' ? '/' : c;
    return mutex;
}

HANDLE AsHandle(intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

} // namespace

intptr_t OpenSystemLockAgain(const std::string& path) {
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, path.c_str());
    return mutex ? reinterpret_cast<intptr_t>(mutex) : -1;
}

intptr_t OpenSystemLock(const std::string& name, std::string& path) {
    path = MutexName(name);
    return OpenSystemLockAgain(path);
}

void CloseSystemLock(intptr_t handle) {
    CloseHandle(AsHandle(handle));
}

bool TryTakeSystemLock(intptr_t handle) {
    const DWORD result = WaitForSingleObject(AsHandle(handle), 0);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void GiveBackSystemLock(intptr_t handle) {
    ReleaseMutex(AsHandle(handle));
    CloseSystemLock(handle);
}

long SystemLockProcess() {
    return static_cast<long>(GetCurrentProcessId());
}
