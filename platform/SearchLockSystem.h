#pragma once
// The system's part of TSearchLock (SearchLock*.cpp only): a handle to the lock by name,
// taking it without waiting, and giving it back. A handle is -1 when the system refuses it.
#include <cstdint>
#include <string>

// Opens the lock called name; path is where it lives (the lock file, the mutex's name).
intptr_t OpenSystemLock(const std::string& name, std::string& path);
// Another handle to the lock at path: another holder, as far as the system goes.
intptr_t OpenSystemLockAgain(const std::string& path);
void CloseSystemLock(intptr_t handle);
// True when this handle now holds the lock.
bool TryTakeSystemLock(intptr_t handle);
// Gives back the lock this handle holds, and closes the handle.
void GiveBackSystemLock(intptr_t handle);
// This process: a forked child inherits the bookkeeping of takes, not the holding.
long SystemLockProcess();
